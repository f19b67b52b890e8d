#pragma once
// The update client's command line. Each switch is found by a case-sensitive
// search anywhere in the text: there is no tokenising, so "/S" also matches
// inside a longer word and "/s" is no switch.
#include <functional>
#include <string>

#include "env/run_environment.h"
#include "env/start_flags.h"

namespace client {

// The value after `key`: leading white space removed; if the terminator
// follows, cut before it and trailing white space removed too. Empty when
// the key is absent.
std::string ReadOption(const std::string& key, const std::string& terminator,
                       const std::string& text);

// True when the command line asks for a quiet run ("/quiet", exact case,
// anywhere in the text).
bool IsQuietStart(const std::string& text);

// Sets the flags, the language and, for /D with a recorded installation,
// the install folder. `readInstallDir` gives the registry's InstallDir.
// "/quiet" is a machine's update run of the installed client: it takes the
// flags of a scheduled start answered "update now" and every switch but
// "/L:" is ignored beside it. Every other switch has an upper-case letter,
// so none of their searches can match inside it, and it is inside none.
void ParseCommandLine(const std::string& text, env::StartFlags& flags,
                      env::RunEnvironment& environment,
                      const std::function<std::string()>& readInstallDir);

}  // namespace client
