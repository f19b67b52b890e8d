#include "client/update_app.h"

#include <windows.h>

#include <clocale>
#include <set>

#include "catalogue/safe_path.h"
#include "client/update_run.h"
#include "dialogs/quiet_answers.h"
#include "env/folders.h"
#include "env/instance_lock.h"
#include "env/logs.h"
#include "env/os_kind.h"
#include "env/path_text.h"
#include "env/settings_store.h"
#include "env/work_folder_sweep.h"
#include "install/launch_table.h"
#include "install/launches.h"
#include "resources/ids.h"
#include "schedule/command_text.h"
#include "schedule/machine_task_refresh.h"
#include "schedule/progress_placement.h"
#include "schedule/set_up_schedule.h"
#include "transfer/error_report.h"
#include "win32/callback_guard.h"
#include "win32/dialog.h"
#include "win32/event_log.h"
#include "win32/files.h"
#include "win32/help.h"
#include "win32/instance_mutex.h"
#include "win32/resources.h"
#include "win32/security.h"

namespace client {
namespace {

constexpr const char* kInstanceMutex = "CadrelleProcess";
// The Application log's source of the client's events, and the caption of
// a quiet run's lines in quorvex.log.
constexpr const char* kEventSource = "Cadrelle";
constexpr const char* kQuietCaption = "Cadrelle quiet run";

// An exception stopped at the edge of a callback or a worker thread goes into
// the event log; the window or worker it came from tells the user in its own
// way (a failed worker ends its progress dialog).
void LogCallbackFailure(const char* where, const char* what) {
  transfer::ErrorReport* report = TheApp().errorReport.get();
  if (report) report->LogText(transfer::ErrorCaption(std::string(" ") + where), what);
}

// The machine's task starts the installed client's silent run as SYSTEM:
// that run follows a machine policy changed since the task was registered.
void FollowMachinePolicy(const env::RunEnvironment& environment, transfer::ErrorReport& report) {
  if (!win32::IsAdministrator() ||
      !schedule::IsInstalledClient(win32::ProgramPath(), env::ReadSetting("InstallDir")))
    return;
  const schedule::MachineTaskRefresh refresh = schedule::RefreshMachineTask(environment);
  if (refresh.change == schedule::MachineTaskChange::None) return;
  report.LogText(kQuietCaption, refresh.text);
  win32::WriteEvent(kEventSource,
                    refresh.change == schedule::MachineTaskChange::Retimed
                        ? win32::EventKind::Information
                        : win32::EventKind::Warning,
                    std::string(kQuietCaption) + ": " + refresh.text);
}

}  // namespace

bool UpdateApp::InitInstance() {
  // A quiet run has nobody to answer: from the first moment, no dialog or
  // message box of ours makes a window.
  quiet_ = IsQuietStart(CommandLine());
  win32::SetWindowlessDialogs(quiet_);
  win32::InitDialogControls();

  // Once, before any worker thread exists: the C runtime's locale is
  // process-wide, and the long dates of the schedule texts follow the user's.
  std::setlocale(LC_ALL, "");

  std::string programFolder = win32::ProgramFolder();
  ::SetCurrentDirectoryA(programFolder.c_str());

  const env::FolderRule rule = env::RunFolderRule();
  // Where every start of every user comes (XP's Run entry), one that could
  // not update anyway leaves nothing behind and says nothing.
  if (env::EndsQuietly(rule, win32::IsAdministrator())) {
    SetRunOutcome(RunOutcome::OtherFailure, "this account cannot update the installation");
    ReportQuietOutcome();
    return true;
  }
  // Without a private folder (Windows 95/98, NT 4.0) the one-copy guard is
  // the named mutex, as before.
  if (rule == env::FolderRule::Temp && !win32::ClaimInstanceMutex(kInstanceMutex, instanceMutex)) {
    SetRunOutcome(RunOutcome::AlreadyRunning);
    ReportQuietOutcome();
    return false;
  }

  flags.cleanUpPending = true;
  environment = std::make_unique<env::RunEnvironment>();
  environment->SetInstallFolder("");
  ParseCommandLine(CommandLine(), flags, *environment,
                   [] { return env::ReadSetting("InstallDir"); });

  std::string helpFile = programFolder + "\\" + environment->Language() + "\\Torvane.hlp";
  helpFilePath = win32::FitsPathBuffer(helpFile) ? helpFile : std::string();
  win32::SetHelpFile(helpFilePath);
  // Windows no longer ships WinHelp from Vista on: the same help as HTML.
  if (env::IsVistaOrLater(""))
    win32::SetHelpPages(programFolder + "\\" + environment->Language());

  environment->SetOsKind(env::DetectOsKind(""));
  // The client's folder is made or taken first, once: nothing below it is
  // touched before it is the client's own.
  const std::set<std::string> trustedOwners = env::TrustedOwners();
  folders = std::make_unique<env::RunFolders>(env::ChooseRunFolders(rule, trustedOwners));
  if (rule == env::FolderRule::Private && !folders->logFolder.empty()) {
    // A second start learns that it is one before it sweeps, makes a work
    // folder or opens the logs (the copy log is deleted at its opening).
    DWORD lockError = ERROR_SUCCESS;
    if (env::TakeInstanceLock(folders->logFolder, instanceLock, lockError) !=
        env::InstanceLock::Held) {
      env::AppendToEventLog(folders->logFolder,
                            transfer::ErrorCaption(std::string(" ") + env::kInstanceLockName),
                            lockError == ERROR_SHARING_VIOLATION
                                ? "another start of the client is running: this one ends"
                                : "the lock cannot be taken (#" + std::to_string(lockError) +
                                      "): this start ends");
      SetRunOutcome(lockError == ERROR_SHARING_VIOLATION ? RunOutcome::AlreadyRunning
                                                         : RunOutcome::OtherFailure,
                    std::string("the lock ") + env::kInstanceLockName + " cannot be taken");
      ReportQuietOutcome();
      folders.reset();
      environment.reset();
      return false;
    }
  }
  std::string workFolder;
  bool haveWorkFolder = env::TakeWorkFoldersParent(*folders, trustedOwners);
  if (haveWorkFolder) {
    // What killed runs left behind would take the hundred numbers one by one.
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    env::RemoveOldWorkFolders(folders->workFoldersParent, now);
    haveWorkFolder = env::MakeWorkFolder(*folders, workFolder);
  }
  if (haveWorkFolder) environment->SetWorkFolder(workFolder + "\\");
  environment->SetSetupFolder(install::InstallSubfolder(environment->InstallFolder()));
  environment->SetIniFile("");

  environment->SetLogFolder(folders->logFolder);
  env::OpenCopyLog(*environment, folders->logFolder);
  env::OpenEventLog(*environment, folders->logFolder, rule == env::FolderRule::Private);
  errorReport = std::make_unique<transfer::ErrorReport>(environment->LogFile());
  errorReport->SetQuiet(quiet_);
  if (quiet_) StartQuietRun();
  win32::SetFailureReporter(&LogCallbackFailure);
  // A level another account made, moved aside or refused.
  for (const auto& [level, what] : folders->notes)
    errorReport->LogText(transfer::ErrorCaption(" " + level), what);

  if (!haveWorkFolder) {
    // Every path of a run is the work folder's: without one, downloads and
    // installers would land beside the program. Say so, and do nothing.
    flags.cleanUpPending = false;
    SetRunOutcome(RunOutcome::OtherFailure, "no work folder");
    if (LoadResourceLibrary(programFolder))
      errorReport->ReportSystemError(
          transfer::ErrorCaption(" MakeWorkFolder[" + env::WorkFoldersParent() + "]"),
          ERROR_CANNOT_MAKE);
  } else if (LoadResourceLibrary(programFolder)) {
    // The schedule step may set the client up, and decides whether a
    // scheduled start goes ahead. A quiet run skips it: it is the installed
    // client's run as a scheduled start's "update now" gives it, with no due
    // check, no question and nothing set up.
    std::unique_ptr<schedule::ClientFilesPlacement> placement = schedule::MakeProgressPlacement();
    schedule::ScheduleStepServices services;
    services.placement = placement.get();
    if (quiet_) FollowMachinePolicy(*environment, *errorReport);
    if (quiet_ || schedule::SetUpSchedule(flags, *environment, services)) RunOrInstall();
  } else {
    SetRunOutcome(RunOutcome::OtherFailure, "the language's resource library cannot be loaded");
  }
  // Also after a start that ended without its resource library: every
  // start makes a work folder, and only a hundred names are tried.
  if (flags.cleanUpPending) install::CleanUpWorkFolder(*environment);
  ReportQuietOutcome();
  dialogs::SetQuietAnswerLog(nullptr);

  environment.reset();
  win32::SetFailureReporter(nullptr);
  errorReport.reset();
  folders.reset();
  instanceLock.reset();
  instanceMutex.reset();
  return true;
}

void UpdateApp::RunOrInstall() {
  if (flags.quietRun && env::ReadSetting("InstallDir").empty()) {
    // Only an installation is updated quietly: a first installation asks
    // where and when, and nobody is there to say.
    errorReport->LogText(kQuietCaption, "no installation (InstallDir) to update");
    SetRunOutcome(RunOutcome::NotInstalled, "no InstallDir");
    return;
  }
  if (flags.installMode && !env::ReadSetting("InstallDir").empty()) {
    flags.runUpdate = true;
    flags.scheduledRun = true;
  }
  if (flags.runUpdate) {
    if (flags.firstInstall) environment->SetSetupFolder(environment->WorkFolder() + "install\\");
    UpdateRun(*this, *errorReport);
    // A run that ended on a path that noted nothing.
    SetRunOutcome(RunOutcome::OtherFailure);
  } else if (flags.runSetup) {
    install::RunStartupSetup(*environment);
  }
}

bool UpdateApp::LoadResourceLibrary(const std::string& programFolder) {
  std::string path = programFolder + "\\" + environment->Language() + "\\gelvane.dll";
  DWORD error = ERROR_FILENAME_EXCED_RANGE;
  // The language names one folder beside the program: "/L:..\x" must not
  // load a library from elsewhere, so it is reported like a missing one.
  if (!catalogue::IsSingleFolderName(environment->Language())) {
    error = ERROR_INVALID_NAME;
  } else if (win32::FitsPathBuffer(path)) {
    resourceLibrary.reset(::LoadLibraryA(path.c_str()));
    error = ::GetLastError();
  }
  if (resourceLibrary) {
    win32::SetResourceModule(resourceLibrary.get());
    return true;
  }
  // Every dialog and text lives in that library: without it the start can
  // only say so (with the program's own caption) and end.
  errorReport->ReportSystemError(
      transfer::ErrorCaption(" LoadLibrary[" + path + "]"), error);
  return false;
}

void UpdateApp::StartQuietRun() {
  dialogs::SetQuietAnswerLog([report = errorReport.get()](dialogs::QuietPrompt prompt,
                                                          dialogs::QuietAnswer answer,
                                                          const std::string& said) {
    report->LogText(kQuietCaption, dialogs::QuietAnswerText(prompt, answer, said));
  });
  errorReport->LogText(kQuietCaption, "started: no window, every question gets its set answer");
  // What a scheduled start would have asked, answered before the run.
  dialogs::AnswerQuietly(dialogs::QuietPrompt::ScheduledRun, "without the due check");
  dialogs::AnswerQuietly(dialogs::QuietPrompt::Placement, "the client is not set up anew");
  // The source is made once, by a start that may write the machine's keys;
  // the program file carries the message table it names. The installed
  // client puts it right when another copy made it.
  const std::string program = win32::ProgramPath();
  if (win32::IsAdministrator() &&
      !win32::RegisterEventSourceOnce(
          kEventSource, program,
          schedule::IsInstalledClient(program, env::ReadSetting("InstallDir"))))
    errorReport->LogText(kQuietCaption, std::string("the event source ") + kEventSource +
                                            " cannot be registered");
}

void UpdateApp::SetRunOutcome(RunOutcome outcome, const std::string& reason) {
  if (outcomeSet_) return;
  outcomeSet_ = true;
  outcome_ = outcome;
  outcomeReason_ = reason;
}

void UpdateApp::ReportQuietOutcome() {
  if (!quiet_ || outcomeReported_) return;
  outcomeReported_ = true;
  const std::string line = OutcomeLine(outcome_, outcomeReason_);
  if (errorReport)
    errorReport->LogText(kQuietCaption, line);
  else if (folders && !folders->logFolder.empty())
    env::AppendToEventLog(folders->logFolder, kQuietCaption, line);
  win32::WriteEvent(kEventSource,
                    IsFailure(outcome_) ? win32::EventKind::Error : win32::EventKind::Information,
                    std::string(kQuietCaption) + ": " + line);
}

int UpdateApp::ExitInstance() {
  win32::SetResourceModule(nullptr);
  resourceLibrary.reset();
  // These values exist only for the plug-in during a run.
  env::WriteSetting("CopyLogFile", "");
  env::WriteSetting("TempIniFile", "");
  env::WriteSetting("OilChange", "0");
  env::WriteSetting("ScheduleUpdate", "0");
  const int code = Application::ExitInstance();
  // Only a quiet run tells its caller how it went.
  return quiet_ ? ExitCodeOf(outcome_) : code;
}

UpdateApp& TheApp() {
  static UpdateApp app;
  return app;
}

}  // namespace client
