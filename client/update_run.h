#pragma once
// The update run: connection settings, connect, the server's catalogue and
// directory map, the change check, the installed files and the newer
// components in the work folder, their installer and plug-in, and the new
// state of the installation folder.
#include "transfer/error_report.h"

namespace client {

class UpdateApp;

// Performs one update run for the application's start. True only when the
// completion was reached and everything the run installed is in place;
// start-up does not use the value.
bool UpdateRun(UpdateApp& app, transfer::ErrorReport& report);

}  // namespace client
