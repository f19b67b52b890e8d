#pragma once
// The switch line the update client gives the components' installer, read
// back: the installer's path, then " /L:" " /C:" " /T:" " /D" " /S" " /F"
// " /H" " /I:". Paths carry no quotes and may hold blanks, so a value runs
// up to the next known switch.
#include <string>

namespace sample_setup {

struct Switches {
  std::string program;
  std::string language, installFolder, workFolder, iniFile;
  bool defaults = false, silent = false, f = false, h = false;
};

Switches ParseSwitches(const std::string& line);

}  // namespace sample_setup
