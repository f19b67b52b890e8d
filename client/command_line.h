#pragma once
// The update client's command line. Each switch is found by a case-sensitive
// search anywhere in the text: there is no tokenising, so "/S" also matches
// inside a longer word and "/s" is no switch.
#include <functional>
#include <string>

#include "env/run_environment.h"

namespace client {

// The start flags that the switches set (and the schedule step may change).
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
};

// The value after `key`: leading white space removed; if the terminator
// follows, cut before it and trailing white space removed too. Empty when
// the key is absent.
std::string ReadOption(const std::string& key, const std::string& terminator,
                       const std::string& text);

// Sets the flags, the language and, for /D with a recorded installation,
// the install folder. `readInstallDir` gives the registry's InstallDir.
void ParseCommandLine(const std::string& text, StartFlags& flags,
                      env::RunEnvironment& environment,
                      const std::function<std::string()>& readInstallDir);

}  // namespace client
