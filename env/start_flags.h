#pragma once
// The start flags: what the command line asks of this start, and what the
// schedule step may change. Below the client so that the schedule set-up can
// take them without reaching up into the program.

namespace env {

struct StartFlags {
  bool setUpMode = false;          // /U: set up the schedule
  bool runUpdate = false;          // /W (or /D): perform the update run
  bool runSetup = false;           // /C: only launch the local installer
  bool scheduledRun = false;       // /S: started by the schedule
  bool installMode = false;        // /I: runs as installer or from its Start-menu entry
  bool installSwitch = false;      // /I was on the command line
  bool firstInstall = false;       // /D while no InstallDir was recorded
  bool installDirKnown = false;    // /D and InstallDir was found
  bool scheduleUpdateRun = false;  // set by /S and by the schedule set-up
  bool cleanUpPending = false;     // the work folder is cleaned up at the end
  bool quietRun = false;           // /quiet: the installed client's update run, no window
};

}  // namespace env
