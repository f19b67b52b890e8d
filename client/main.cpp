#include "client/update_app.h"

// Hands the object that client::TheApp returns to the Windows entry macro.
WIN32_APPLICATION_MAIN(client::TheApp())
