#pragma once
// The update client's application object. Everything the client does happens
// in its start-up hook: it refuses to run twice, reads its switches, prepares
// the run's folders and logs, loads the resource library of its language,
// and ends through the exit hook, which resets the values kept for the plug-in.
#include <cstdint>
#include <memory>
#include <string>

#include "client/command_line.h"
#include "client/run_outcome.h"
#include "env/folders.h"
#include "env/run_environment.h"
#include "transfer/error_report.h"
#include "win32/app.h"
#include "win32/handles.h"

namespace client {

class UpdateApp : public win32::Application {
 public:
  bool InitInstance() override;
  int ExitInstance() override;

  env::StartFlags flags;
  std::unique_ptr<env::RunEnvironment> environment;
  std::unique_ptr<transfer::ErrorReport> errorReport;
  win32::Module resourceLibrary;
  // Total size of the components to download; 64 bits, so that a huge
  // catalogue cannot wrap it.
  int64_t downloadBytes = 0;
  std::string tempCataloguePath;
  std::string pluginPath;
  std::string helpFilePath;
  // The one-copy guard: the lock file in the private folder, or the named
  // mutex where there is no private folder.
  win32::KernelHandle instanceMutex;
  win32::FileHandle instanceLock;
  // The run's folders as this start decided them, held until it ends.
  std::unique_ptr<env::RunFolders> folders;

  // How the update run ended (a quiet run reports it); the first outcome
  // set stands.
  void SetRunOutcome(RunOutcome outcome, const std::string& reason = {});

 private:
  // Loads program folder\language\gelvane.dll and makes it the resource
  // module; reports and returns false when it cannot be loaded.
  bool LoadResourceLibrary(const std::string& programFolder);
  // At most one update run, or else the local installer when /C asked for
  // it; an installed client started from its Start-menu entry updates.
  void RunOrInstall();
  // A quiet run's end: its outcome line in quorvex.log (or in the log folder
  // when the log was never opened), its event in the Application log.
  void ReportQuietOutcome();
  // A quiet run's first lines, its answer log and its event source.
  void StartQuietRun();

  bool quiet_ = false;
  bool outcomeSet_ = false;
  bool outcomeReported_ = false;
  RunOutcome outcome_ = RunOutcome::OtherFailure;
  std::string outcomeReason_;
};

// The one application object of the program.
UpdateApp& TheApp();

}  // namespace client
