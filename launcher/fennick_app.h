#pragma once
// Fennick, the launcher started first from the installation medium. It runs
// once at a time, makes sure the system's Internet library is there, and
// starts either the update client or the first-time installer with the
// user's language, then waits for it so that a second launcher started
// meanwhile finds it still running and leaves.
#include <string>

#include "launcher/launch_plan.h"
#include "win32/app.h"
#include "win32/handles.h"

namespace launcher {

class FennickApp : public win32::Application {
 public:
  // Exit codes.
  static constexpr int kDone = 0;
  static constexpr int kNoResourceLibrary = 1;
  static constexpr int kNoMainDialog = 2;

  bool InitInstance() override;
  int ExitInstance() override;

 private:
  // Loads folder\language\gelvane.dll, else folder\ENGLISH\gelvane.dll, and
  // makes it the resource module. Says so and returns false when neither loads.
  bool LoadResourceLibrary(const std::string& folder, const std::string& language);
  // The library is no longer needed once a program starts.
  void FreeResourceLibrary();
  void Start(const Launch& launch);
  void ShowOwnMessage(const std::string& text) const;

  win32::KernelHandle instanceMutex_;
  win32::Module resourceLibrary_;
  std::string libraryPath_;
  std::string libraryLanguage_;  // the language of the library loaded
  int exitCode_ = kDone;
};

FennickApp& TheApp();

}  // namespace launcher
