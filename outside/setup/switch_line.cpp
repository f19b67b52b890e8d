/*
 * Splits the installer's unquoted switch line by testing every position for a known switch. The
 * text before the first switch becomes the program, and each value runs to the start of the next
 * switch or to the line's end.
 */
#include "switch_line.h"

#include <array>
#include <cstring>

namespace sample_setup {
namespace {

struct Known {
  const char* text;
  bool takesValue;
};
// Each switch text starts with a blank, so a switch counts only after a space. A repeated switch
// overwrites its earlier value.
constexpr std::array<Known, 8> kKnown{{{" /L:", true},
                                       {" /C:", true},
                                       {" /T:", true},
                                       {" /I:", true},
                                       {" /D", false},
                                       {" /S", false},
                                       {" /F", false},
                                       {" /H", false}}};

// The known switch starting at `at`, or nullptr. A flag counts only when a
// blank or the end follows it, so a path like "C:\x /Data" stays a path.
const Known* SwitchAt(const std::string& line, size_t at) {
  for (const Known& known : kKnown) {
    size_t length = std::strlen(known.text);
    if (line.compare(at, length, known.text) != 0) continue;
    if (known.takesValue) return &known;
    if (at + length == line.size() || line[at + length] == ' ') return &known;
  }
  return nullptr;
}

}  // namespace

Switches ParseSwitches(const std::string& line) {
  Switches found;
  size_t at = 0;
  const Known* current = nullptr;
  size_t valueStart = 0;
  // Stores the text from valueStart up to `end` under the switch in effect. A flag ignores that
  // text, so " /S junk" only sets silent.
  auto finish = [&](size_t end) {
    std::string value = line.substr(valueStart, end - valueStart);
    if (!current) {
      found.program = value;
      return;
    }
    std::string name = current->text;
    if (name == " /L:") found.language = value;
    if (name == " /C:") found.installFolder = value;
    if (name == " /T:") found.workFolder = value;
    if (name == " /I:") found.iniFile = value;
    if (name == " /D") found.defaults = true;
    if (name == " /S") found.silent = true;
    if (name == " /F") found.f = true;
    if (name == " /H") found.h = true;
  };
  for (; at < line.size(); ++at) {
    const Known* next = SwitchAt(line, at);
    if (!next) continue;
    finish(at);
    current = next;
    // Moves past the switch text, one short because the loop adds one. In "x /T:C:\w /S", " /T:"
    // at 1 puts valueStart at 5, and " /S" at 9 ends the value as "C:\w".
    at += std::strlen(next->text) - 1;
    valueStart = at + 1;
  }
  // Closes the last value. An empty line leaves the program empty.
  finish(line.size());
  return found;
}

}  // namespace sample_setup
