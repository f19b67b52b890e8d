/*
 * Hands the object returned by TheApp() to the framework's entry-point macro.
 */
#include "launcher/fennick_app.h"

WIN32_APPLICATION_MAIN(launcher::TheApp())
