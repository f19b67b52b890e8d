#pragma once
// The application layer of our dialog programs: one static application object
// with a start-up hook and an exit hook, driven by WinMain. There is no main
// window: when the start-up hook returns, the program ends through the exit hook.
#include <windows.h>

#include <string>

#include "win32/files.h"
#include "win32/system_library.h"

namespace win32 {

class Application {
 public:
  Application();
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Start-up hook. Its result is not used for the exit code; either way the
  // program then ends.
  virtual bool InitInstance() = 0;
  // Exit hook; its result is the process exit code.
  virtual int ExitInstance() { return 0; }

  // Runs both hooks; called from WinMain.
  int Run(HINSTANCE instance, const char* commandLine);

  HINSTANCE Instance() const { return instance_; }
  // The text after the program name.
  const std::string& CommandLine() const { return commandLine_; }

  static Application* Current() { return current_; }

 private:
  HINSTANCE instance_ = nullptr;
  std::string commandLine_;
  static Application* current_;
};

// The program file's full path; empty when it does not fit a path buffer.
std::string ProgramPath();
// The program file's own folder, without a trailing backslash.
inline std::string ProgramFolder() { return FolderOf(ProgramPath()); }

}  // namespace win32

// Defines WinMain for the application object `app`. The library search is
// limited before anything else runs (the application object is made on
// first use, inside the call).
#define WIN32_APPLICATION_MAIN(app)                                              \
  int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {    \
    win32::LimitLibrarySearch();                                                 \
    return (app).Run(instance, commandLine);                                     \
  }
