#pragma once
// Runs the real Fennick.exe in tests: a copy laid out as on an installation
// disc in a scratch folder, with recording stand-ins for the update client
// and the first-time installer, and helpers that find and work the
// launcher's windows from outside its process.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "env/tests/env_guard.h"
#include "testing/scratch.h"
#include "win32/handles.h"

namespace launcher_testing {

// What one start of a recording stand-in wrote.
struct Record {
  std::string program;      // its own file
  std::string commandLine;  // as it received it
  std::string folder;       // its current folder
};

// <scratch>\my disc\Cadrelle\Fennick.exe with the language folders given,
// cadrelle.exe (recorder) and wintdist.exe (our stand-in) beside it;
// <scratch>\my disc\install\setup.exe (recorder); and <scratch>\my.exe
// (recorder), which a search by blanks through "...\my disc\..." would start.
// The folder name with a blank is deliberate. The stand-ins record into
// Log(); wintdist.exe into InternetLog() (TMP and TEMP point at the scratch
// folder while the layout lives).
class DiscLayout {
 public:
  explicit DiscLayout(const std::vector<std::string>& languages = {"ENGLISH", "FRENCH", "GERMAN"});
  ~DiscLayout();

  std::string Disc() const { return scratch_.Path("my disc"); }
  std::string AppFolder() const { return Disc() + "\\Cadrelle"; }
  std::string Fennick() const { return AppFolder() + "\\Fennick.exe"; }
  std::string Client() const { return AppFolder() + "\\cadrelle.exe"; }
  std::string Installer() const { return Disc() + "\\install\\setup.exe"; }
  std::string Decoy() const { return scratch_.Path("my.exe"); }
  std::string Log() const { return scratch_.Path("record.log"); }
  std::string InternetLog() const { return scratch_.Path("wintdist.log"); }
  // Puts `library` in place of a language's gelvane.dll ("" removes it).
  bool SetLibrary(const std::string& language, const std::string& library);

  std::vector<Record> Records() const;
  bool InstallerOfTheInternetLibraryRan() const;

 private:
  ProcessStateGuard state_;
  testing_support::ScratchFolder scratch_;
};

// The build's recorder and the English resource library.
std::string RecorderProgram();
std::string DistLibrary(const std::string& language);

// One started launcher.
class FennickRun {
 public:
  FennickRun(const DiscLayout& layout, const std::string& arguments);
  ~FennickRun();  // ends the process if a test left it running

  bool Started() const { return static_cast<bool>(process_); }
  DWORD Id() const { return id_; }
  bool Running() const;
  // The exit code, or nothing when it is still running after the timeout.
  std::optional<DWORD> Wait(DWORD timeoutMs = 30000);

  // A visible dialog of this launcher that has control `id` (and, when given,
  // lacks control `without`), other than `except`; null after the timeout.
  HWND WaitForDialog(int id, HWND except = nullptr, int without = 0, DWORD timeoutMs = 10000) const;

 private:
  win32::KernelHandle process_;
  DWORD id_ = 0;
};

// The text in lower case: paths recorded by the stand-ins are compared
// without regard to case, as the file system compares them.
std::string Lower(std::string text);

}  // namespace launcher_testing
