#include "client/update_run.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "catalogue/catalogue_index.h"
#include "catalogue/catalogue_reader.h"
#include "catalogue/selection_plan.h"
#include "catalogue/text_list.h"
#include "catalogue/update_selection.h"
#include "dialogs/connection_dialog.h"
#include "dialogs/prompt_dialogs.h"
#include "client/held_catalogue.h"
#include "client/installed_catalogue.h"
#include "client/installed_file.h"
#include "client/maker_keys.h"
#include "client/patch_step.h"
#include "client/run_files.h"
#include "client/run_outcome.h"
#include "client/signed_catalogue.h"
#include "client/update_app.h"
#include "env/folders.h"
#include "env/installation.h"
#include "env/reparse_points.h"
#include "env/settings_store.h"
#include "install/copy_to_install.h"
#include "install/expand_catalogue.h"
#include "install/expand_components.h"
#include "install/installation_check.h"
#include "install/launch_table.h"
#include "install/launches.h"
#include "install/plugin_call.h"
#include "install/retry_prompt.h"
#include "install/run_process.h"
#include "resources/ids.h"
#include "transfer/certificate_problem.h"
#include "transfer/internet_error.h"
#include "transfer/progress_dialog.h"
#include "transfer/server_session.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/held_files.h"
#include "win32/resources.h"

namespace client {
namespace {

// The directory set of the installation's components, and the folder its
// directories must lie in.
constexpr const char* kComponentGroup = "Install_";
constexpr const char* kServerCatalogue = "versions.in_";
constexpr const char* kServerDirectoryMap = "directories.in_";
constexpr const char* kDirectoryMapKey = "directories.ini";

// How a phase ends.
enum class Next {
  Continue,   // on to the following phase
  StartOver,  // back to the connection settings
  End,        // the run ends without completion
  Complete,   // straight to the completion
};

std::string Text(UINT id) { return win32::LoadResString(id); }

uint64_t NowFileTime() {
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

bool IsCancel(INT_PTR result) {
  return result == IDCANCEL || result == transfer::ResultCancelled;
}

bool IsDiskFull(DWORD error) { return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL; }

class Run {
 public:
  Run(UpdateApp& app, transfer::ErrorReport& report)
      : app_(app), flags_(app.flags), run_(*app.environment), report_(report) {}

  bool Perform() {
    unattended_ = flags_.scheduledRun || flags_.installMode || flags_.installDirKnown;
    app_.downloadBytes = 0;
    for (;;) {
      Next next = ConnectionSettings();
      if (next == Next::Continue) next = Connect();
      if (next == Next::Continue) next = FetchCatalogue();
      if (next == Next::Continue) next = FetchDirectoryMap();
      if (next == Next::StartOver) {
        DropSession(false);
        note_ = OutcomeNote();  // what failed is being tried again
        continue;
      }
      if (next == Next::Continue) next = CheckForChange();
      if (next == Next::Continue) next = InstalledFilesIntoWorkFolder();
      if (next == Next::Continue) next = Select();
      if (next == Next::Continue) next = DownloadAndInstall();
      if (next == Next::End) {
        DropSession(true);
        app_.SetRunOutcome(upToDate_ ? RunOutcome::UpToDate : note_.Outcome(), note_.Reason());
        return false;
      }
      const bool installed = Complete();
      app_.SetRunOutcome(installed && !pluginFailed_ ? RunOutcome::Updated : note_.Outcome(),
                         note_.Reason());
      return installed;
    }
  }

 private:
  // Phase 1: the proxy choice, and a session made with it.
  Next ConnectionSettings() {
    int portValue = 80;
    std::string proxyText;
    for (;;) {
      proxyText = env::ReadSetting("Proxy");
      std::string portText = env::ReadSetting("Port");
      if (!portText.empty()) std::sscanf(portText.c_str(), "%d", &portValue);

      dialogs::ConnectionDialog dialog;
      dialog.proxyText = proxyText;
      dialog.port = portValue & 0xFFFF;
      INT_PTR answer = dialog.DoModal();
      if (answer == IDCANCEL) {
        dialogs::ConfirmDialog confirm(Text(IDS_CANCEL_CONFIRM_TEXT),
                                       Text(IDS_CANCEL_CONFIRM_TITLE));
        if (confirm.DoModal() == IDOK) return Next::End;
        continue;
      }
      if (answer != IDOK) {
        // A dialog that could not be shown was never answered.
        report_.ReportSystemError(transfer::ErrorCaption(" ConnectionDialog"),
                                  ::GetLastError());
        note_.Fail(RunOutcome::OtherFailure, "no usable connection settings");
        return Next::End;
      }
      try {
        if (dialog.useProxy) {
          proxyText = dialog.proxyText;
          portValue = dialog.port;
          const uint16_t port = static_cast<uint16_t>(portValue & 0xFFFF);
          env::WriteSetting("Proxy", proxyText);
          env::WriteSetting("Port", std::to_string(port));
          session_ = std::make_unique<transfer::ServerSession>(
              transfer::ServerSession::ProxyText(proxyText, port));
          session_->SetProxyName(proxyText);
          session_->SetUseProxy(true);
        } else {
          session_ = std::make_unique<transfer::ServerSession>();
          session_->SetUseProxy(false);
        }
      } catch (const transfer::InternetError& error) {
        report_.ReportSystemError(transfer::ErrorCaption(" InternetOpen"), error.Code());
        note_.Fail(RunOutcome::OtherFailure, "the Internet library could not be opened");
        return Next::End;
      }
      break;
    }
    session_->LoadServerName();
    session_->LoadPassword();
    session_->LoadUserName();
    session_->SetProxyPort(static_cast<uint16_t>(portValue & 0xFFFF));
    return Next::Continue;
  }

  // Phase 2.
  Next Connect() {
    report_.LogText(Text(IDS_CONNECT_TITLE), Text(IDS_CONNECT_STATUS));
    transfer::ProgressDialog dialog(Text(IDS_CONNECT_STATUS), Text(IDS_CONNECT_TITLE), nullptr,
                                    session_.get());
    INT_PTR result = dialog.DoModal();
    if (result == transfer::ResultFailed || IsCancel(result))
      note_.Fail(RunOutcome::NoConnection, "the update server could not be reached");
    if (result == transfer::ResultFailed) {
      // No connection was made: the installer the computer already has; a
      // quiet run changes nothing it did not come for.
      DropSession(true);
      if (!flags_.quietRun)
        install::RunSetupLaunch(install::SetupLaunchKind::LocalInstallAfterFailure, run_,
                                unattended_);
      return Next::End;
    }
    if (IsCancel(result)) return Next::End;
    if (result == transfer::ResultRetryConnect) return Next::StartOver;
    if (result == -1) return ShowFailed();
    // The worker connected the session it was given.
    return Next::Continue;
  }

  // Phase 3: "/versions.in_": fetched, its signature checked, then read.
  Next FetchCatalogue() {
    // The program's own keys, or the installation's key file; decided
    // afresh for each attempt, as the key file may have come meanwhile.
    const std::string installDir = env::ReadSetting("InstallDir");
    // The installation the run updates, read once for every comparison with
    // what it holds: the rollback floor, the change check, the selection, the
    // installed copies and the other sets' sections.
    installation_ = env::InstallationFolderOf(installDir, run_.InstallFolder());
    trust_ = ChooseTrust(BuiltInMakerKeys(), run_.InstallFolder(), installDir,
                         !env::ReadSetting(kSignedCatalogueSetting).empty());
    digests_.reset();
    if (trust_.keyRequired) {
      // Once signed, never unchecked again: without its key the
      // installation cannot tell the maker's catalogue from anyone's.
      const std::string problem = KeyFileProblem(trust_);
      if (!problem.empty()) {
        report_.ReportText(transfer::ErrorCaption(std::string(" ") + catalogue::kMakerKeyFile),
                           "this installation has taken signed catalogues, and the maker's key " +
                               trust_.keyFile + " " + problem +
                               ": no update without it (put it back, or install again)");
        note_.Fail(RunOutcome::CatalogueRefused, "the maker's key " + problem);
        return Next::End;
      }
    }
    Next next = DownloadCatalogue();
    if (next == Next::Continue) next = VerifyCatalogueSignature();
    if (next == Next::Continue) next = ReadServerCatalogue();
    return next;
  }

  // The catalogue twice (the two copies must agree) and, when the run
  // checks signatures, "/versions.sig" after it.
  Next DownloadCatalogue() {
    uint64_t range = 0, installedSize = 0;
    if (auto size = win32::EntrySize(installation_ + kServerCatalogue)) {
      installedSize = *size;
      range = *size * 2;
    }
    report_.LogText(Text(IDS_TRANSFER_TITLE), Text(IDS_TRANSFER_STATUS) + kServerCatalogue);
    transfer::ProgressDialog dialog(Text(IDS_TRANSFER_STATUS), Text(IDS_TRANSFER_TITLE), nullptr,
                                    session_->GetConnection(), run_.WorkFolder(), session_.get());
    dialog.range = range;
    if (trust_.Checked()) dialog.FetchSignature();
    dialog.SetInstalledCatalogueSize(installedSize);
    INT_PTR result = dialog.DoModal();
    LogRefusals(dialog);
    LogCertificateProblem(dialog, result, kServerCatalogue);
    if (result != transfer::ResultDone)
      NoteTransferFailure(dialog, RunOutcome::CatalogueRefused, kServerCatalogue);
    if (IsCancel(result)) return Next::End;
    if (result == transfer::ResultFailed) return AskAfterFailure();
    if (result == -1) return ShowFailed();
    return Next::Continue;
  }

  // With trusted keys, the catalogue as served must be the maker's own.
  Next VerifyCatalogueSignature() {
    if (trust_.Checked() && !HoldCheckedCatalogue(trust_, run_.WorkFolder(), report_)) {
      note_.Fail(RunOutcome::CatalogueRefused, "the catalogue's signature was refused");
      return AskAfterFailure();
    }
    return Next::Continue;
  }

  // Expanded and read: its stamp, and when signed its age and digests.
  Next ReadServerCatalogue() {
    if (!ExpandCatalogue(kServerCatalogue)) return Next::End;
    // What arrived may be a page the server sent in its place: a catalogue
    // without its own stamp cannot say what is current, and taking it for
    // "nothing newer" would report a failure as success.
    auto server = catalogue::CatalogueIndex::FromFile(run_.WorkFolder() + kCatalogueKey);
    if (!IsUsableServerCatalogue(server)) {
      report_.LogText(transfer::ErrorCaption(std::string(" ") + kServerCatalogue),
                      "no usable [Root] versions.ini entry");
      note_.Fail(RunOutcome::CatalogueRefused, "no usable [Root] versions.ini entry");
      return AskAfterFailure();
    }
    if (!trust_.Checked()) return Next::Continue;
    digests_ = CatalogueDigests(server, report_);
    if (!digests_ || !CatalogueIsCurrent(trust_, server, NowFileTime(), report_) ||
        !CatalogueIsForThisProgram(server, AcceptedPublication(), report_) ||
        RefuseOlderCatalogue(server, trust_.referenceCatalogue, report_)) {
      note_.Fail(RunOutcome::CatalogueRefused, "the signed catalogue was refused");
      return AskAfterFailure();
    }
    return Next::Continue;
  }

  // Phase 3b: "/directories.in_" through the download mode.
  Next FetchDirectoryMap() {
    catalogue::TextList queue{kServerDirectoryMap};
    uint64_t range = win32::EntrySize(installation_ + kServerDirectoryMap).value_or(0);
    report_.LogText(Text(IDS_TRANSFER_TITLE), Text(IDS_TRANSFER_STATUS) + kServerDirectoryMap);
    INT_PTR result = Download(queue, kRootSection, range, RunOutcome::CatalogueRefused);
    if (IsCancel(result)) return Next::End;
    if (result == transfer::ResultFailed) return AskAfterFailure();
    if (result == -1) return ShowFailed();
    if (!queue.empty()) {
      // Stopped without the map: nothing can be chosen without it.
      note_.Fail(RunOutcome::NoConnection, std::string(kServerDirectoryMap) + " did not arrive");
      return Next::End;
    }
    if (!ExpandCatalogue(kServerDirectoryMap)) return Next::End;
    // A map without the set of component folders names nothing to install:
    // going on would record a catalogue without a single component as the
    // installation's, and every later run would call it up to date.
    catalogue::TextList directories;
    if (!catalogue::ReadDirectoryList(kComponentGroup, run_.WorkFolder() + kDirectoryMapKey,
                                      run_.Language(), directories)) {
      report_.LogText(transfer::ErrorCaption(std::string(" ") + kServerDirectoryMap),
                      std::string("no [") + kComponentGroup + "] set");
      note_.Fail(RunOutcome::CatalogueRefused,
                 std::string(kServerDirectoryMap) + ": no [" + kComponentGroup + "] set");
      return AskAfterFailure();
    }
    return Next::Continue;
  }

  // Phase 4: is the server's catalogue newer than the installed one?
  Next CheckForChange() {
    app_.tempCataloguePath = run_.LogFolder() + "tempvers.ini";
    const std::string& merged = app_.tempCataloguePath;
    ::DeleteFileA(merged.c_str());
    if (!win32::TouchFile(merged, FILE_SHARE_WRITE)) {
      const DWORD error = ::GetLastError();
      report_.ReportSystemError(transfer::ErrorCaption(" CreateFile[" + merged + "]"), error);
      NoteSystemFailure(error, "CreateFile[" + merged + "]");
      return Next::End;
    }
    catalogue::AppendCheck appends;
    appends.Append(merged, std::string("[") + kRootSection + "]\n");
    // The catalogue the installation had when the run chose what to fetch.
    localCatalogue_ = env::InstalledCatalogueIn(installation_);
    const bool changed = catalogue::CompareCatalogueEntry(
        run_.WorkFolder() + kCatalogueKey, localCatalogue_, kRootSection, kCatalogueKey,
        app_.downloadBytes, run_.CopyLogFile(), merged, &appends);
    if (!appends.AllWritten()) return AppendFailed(appends);
    if (changed) return Next::Continue;

    upToDate_ = true;
    const bool installed = flags_.setUpMode || flags_.installMode || flags_.installDirKnown;
    dialogs::MessageDialog(Text(installed ? IDS_UP_TO_DATE_INSTALLED : IDS_UP_TO_DATE)).DoModal();
    DropSession(true);
    if (!flags_.installDirKnown && !flags_.installMode) install::RunEndSetup(run_, true);
    return Next::End;
  }

  // Phase 5: the installed copy of every component file into the work
  // folder, for the newer ones to be laid over.
  Next InstalledFilesIntoWorkFolder() {
    app_.downloadBytes = 0;
    // The installed files are laid under the new ones, and the installer
    // among them runs elevated from the work folder: they are taken only
    // from an installation that nobody but administrators can change.
    if (!flags_.firstInstall &&
        env::IsInsideFolder(run_.InstallFolder(), env::ReadSetting("InstallDir")) &&
        !install::RequireInstallationPath(run_.InstallFolder(), report_)) {
      note_.Fail(RunOutcome::FolderRefused, "the installation folder " + run_.InstallFolder() +
                                                " failed its check");
      return Next::End;
    }
    // Without an installed catalogue every file is the server's; with one,
    // the files the run does not place are still the installed ones.
    otherSetsSource_ = win32::PathExists(localCatalogue_) ? localCatalogue_
                                                          : run_.WorkFolder() + kCatalogueKey;
    catalogue::ListComponentFiles(run_.WorkFolder(), componentFiles_, kComponentGroup,
                                  run_.Language(), UnsafePathLog(), kComponentGroup);
    const catalogue::KeySet installedFiles = FilesTheInstallationLists();
    for (const std::string& file : componentFiles_) {
      const std::string target = run_.WorkFolder() + file;
      win32::CreateFolder(win32::FolderOf(target),
                          {.levels = win32::FolderCreation::Levels::LastOnly});
      if (RefusedLink(env::FindReparseLevel(run_.WorkFolder(), file))) return Next::End;
      // A file the installed catalogue never listed is new: the server's copy
      // is fetched as for any file without an installed line, and there is
      // no installed copy to miss.
      if (!flags_.firstInstall && installedFiles.Contains(file)) {
        const std::string source = installation_ + file;
        for (;;) {
          if (::CopyFileA(source.c_str(), target.c_str(), FALSE)) {
            laid_.Add(file);
            break;
          }
          const DWORD error = ::GetLastError();
          if (error != ERROR_DISK_FULL) {
            // A file the installation lists but lost, or cannot read: only
            // the server's copy can take its place, whatever the versions
            // say, or the expansion would stop on it.
            report_.LogText(transfer::ErrorCaption(" CopyFile[" + source + "]"),
                            transfer::ErrorReport::SystemErrorText(error) +
                                " (taken from the server instead)");
            unusable_.Add(file);
            break;
          }
          report_.LogText(Text(IDS_DISK_FULL_TITLE), Text(IDS_DISK_FULL_TEXT));
          dialogs::DiskFullDialog prompt(Text(IDS_DISK_FULL_TEXT), Text(IDS_DISK_FULL_TITLE));
          if (prompt.DoModal() != IDOK) {
            note_.Fail(RunOutcome::DiskFull, "CopyFile[" + source + "]");
            return Next::End;
          }
        }
      }
      ::SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    return Next::Continue;
  }

  // Phase 6: the newer component files.
  Next Select() {
    catalogue::AppendCheck appends;
    // The selection compares with the catalogue of its environment's install
    // folder: the installation's, as the change check did.
    env::RunEnvironment measured = run_;
    measured.SetInstallFolder(installation_);
    const bool selected =
        catalogue::SelectComponents(measured, app_.tempCataloguePath, queue_, kComponentGroup,
                                    app_.downloadBytes, UnsafePathLog(), unusable_, &appends,
                                    kComponentGroup);
    if (!appends.AllWritten()) return AppendFailed(appends);
    if (selected) {
      for (const std::string& file : queue_) laid_.Add(file);
      return Next::Continue;
    }
    // The catalogue changed but no component did.
    DWORD startError = ERROR_SUCCESS;
    DWORD code = install::RunSetupLaunch(install::SetupLaunchKind::FromInstallFolder, run_,
                                         unattended_, true, &startError);
    return AfterInstaller(code, startError, Next::Complete);
  }

  // Phase 7: download, expansion, the components' installer.
  Next DownloadAndInstall() {
    report_.LogText(Text(IDS_TRANSFER_TITLE), Text(IDS_TRANSFER_STATUS));
    INT_PTR result = DownloadSelected();
    if (IsCancel(result)) return Next::End;
    // The step itself failed (its worker could not run to its end): the
    // files it did not fetch are the installed ones, and installing those
    // as the new version would report a failure as success.
    if (result == transfer::ResultFailed) return AskAfterFailure();
    if (result == -1) return ShowFailed();
    if (result == transfer::ResultStopped) {
      if (!flags_.quietRun)
        install::RunSetupLaunch(install::SetupLaunchKind::LocalInstallAfterFailure, run_,
                                unattended_);
      return ForgetUnfetched() ? Next::Complete : Next::End;
    }
    if (RefusedLink(env::FindReparsePoint(run_.WorkFolder()))) return Next::End;
    if (!install::ExpandComponentFiles(run_, FilesInWorkFolder(), RetryPrompt(), report_)) {
      report_.LogText(transfer::ErrorCaption(" ExpandComponentFiles"),
                      "the components were not all expanded: nothing installed, versions.ini kept");
      note_.Fail(RunOutcome::OtherFailure, "the components were not all expanded");
      return Next::End;
    }
    // The expansion made install\, from which the installer starts.
    if (RefusedLink(env::FindReparsePoint(run_.WorkFolder()))) return Next::End;
    DWORD startError = ERROR_SUCCESS;
    DWORD code = install::RunSetupLaunch(install::SetupLaunchKind::DownloadedComponents, run_,
                                         unattended_, true, &startError);
    return AfterInstaller(code, startError, Next::Continue);
  }

  // The selected files, those with a patch from their installed copy fetched
  // as that patch and made from it; what a patch could not make is then
  // fetched whole. A stop leaves in queue_ the files not made.
  INT_PTR DownloadSelected() {
    const uint64_t fullBytes = static_cast<uint64_t>(std::max<int64_t>(0, app_.downloadBytes));
    if (!flags_.firstInstall)
      patches_.Plan(run_.WorkFolder(), installation_, kComponentGroup, queue_, digests_, report_);
    if (!patches_.Any()) return Download(queue_, kComponentGroup, fullBytes, RunOutcome::FileRefused);
    queue_ = patches_.Queue();
    catalogue::TextList leftOut;
    INT_PTR result =
        Download(queue_, kComponentGroup, patches_.QueueBytes(), RunOutcome::FileRefused,
                 patches_.Listings(), &leftOut);
    if (result == transfer::ResultStopped) queue_ = patches_.Unfetched(queue_);
    if (result != transfer::ResultDone) return result;
    queue_ = patches_.Apply(leftOut, DigestCheck(digests_), report_);
    if (queue_.empty()) return result;
    return Download(queue_, kComponentGroup, patches_.FullBytes(queue_), RunOutcome::FileRefused);
  }

  // A junction or symbolic link inside the work folder would send the run's
  // elevated writes and deletes, and the installer it starts, wherever its
  // maker chose: the folder is refused like one that could not be made.
  bool RefusedLink(const std::optional<std::string>& link) {
    if (!link) return false;
    report_.ReportSystemError(transfer::ErrorCaption(" MakeWorkFolder[" + *link + "]"),
                              ERROR_CANNOT_MAKE);
    note_.Fail(RunOutcome::OtherFailure, "a link inside the work folder: " + *link);
    return true;
  }

  // A line of the copy list or the merged catalogue that did not reach its
  // file: a list with a line missing would record files it never installs.
  Next AppendFailed(const catalogue::AppendCheck& appends) {
    report_.ReportSystemError(transfer::ErrorCaption(" " + appends.FailedFile()), appends.Error());
    report_.LogText(transfer::ErrorCaption(" " + appends.FailedFile()),
                    "a line could not be written: nothing installed, versions.ini kept");
    NoteSystemFailure(appends.Error(), appends.FailedFile());
    return Next::End;
  }

  // An installer that could not start, or that reported a failed
  // installation (-1), ends the run; the user is told which.
  Next AfterInstaller(DWORD code, DWORD startError, Next next) {
    if (code != install::kProcessNotStarted) return next;
    const std::string program = run_.SetupFolder() + install::kSetupProgram;
    note_.Fail(RunOutcome::InstallerFailed,
               program + (startError != ERROR_SUCCESS ? " did not start" : " failed"));
    if (startError != ERROR_SUCCESS)
      report_.ReportSystemError(transfer::ErrorCaption(" CreateProcess[" + program + "]"),
                                startError);
    else
      report_.ReportText(transfer::ErrorCaption(" " + program),
                         "the installation failed (exit code -1): versions.ini kept");
    return Next::End;
  }

  // Phase 8.
  bool Complete() {
    // The selection wrote only the component sets; the new catalogue must
    // still list the client's own folders and every other set, or a later
    // schedule set-up finds no file of the client to place. A set the
    // installed catalogue has no section for came with a later release than
    // the installation's: the server's catalogue names its keys, but the run
    // fetches none of its files, so each key gets the line of the file that
    // lies in the installation, and no line where none does.
    const std::string installation = installation_;
    const auto installedLine = [installation](const std::string& key,
                                              std::string_view listed) {
      return InstalledFileValue(installation, key, listed);
    };
    if (!catalogue::AppendOtherSetSections(run_, app_.tempCataloguePath, kComponentGroup,
                                           otherSetsSource_, UnsafePathLog(), kComponentGroup,
                                           run_.WorkFolder() + kCatalogueKey, installedLine)) {
      const DWORD error = ::GetLastError();
      // Recorded without them, the installation would forget the client's
      // own files.
      report_.ReportSystemError(
          transfer::ErrorCaption(" tempvers.ini[" + app_.tempCataloguePath + "]"),
          error != ERROR_SUCCESS ? error : static_cast<DWORD>(ERROR_WRITE_FAULT));
      report_.LogText(transfer::ErrorCaption(" tempvers.ini"),
                      "the sections of the other directory sets were not written: versions.ini kept");
      NoteSystemFailure(error, "tempvers.ini");
      DropSession(true);
      return false;
    }
    run_.SetIniFile(env::ReadSetting("IniFile"));
    install::PluginCall plugin;
    plugin.SetPluginPath(run_);
    app_.pluginPath = plugin.GetPluginPath();
    install::PluginValues values;
    values.copyLogFile = run_.CopyLogFile();
    values.tempIniFile = app_.tempCataloguePath;
    values.firstInstall = flags_.firstInstall;
    values.scheduleUpdateRun = flags_.scheduleUpdateRun;
    const bool pluginResult = plugin.CallPlugin(run_, values, session_.get(), report_);
    DropSession(true);
    // Without the plug-in's part (not loaded, no export, or its result 0)
    // the final installation does not run: the run did not update.
    pluginFailed_ = !pluginResult;
    if (pluginFailed_)
      note_.Fail(RunOutcome::InstallerFailed,
                 "the plug-in " + app_.pluginPath + " failed: no final installation");

    // On later Windows NT the final install is waited for and the work
    // folder cleaned up afterwards; on the older systems the installer
    // still runs from it when the client ends.
    if (run_.GetOsKind() != env::NtAfter4) flags_.cleanUpPending = false;

    if (flags_.firstInstall) install::PlaceFinalInstall(run_, true, "");
    bool installed = true;
    if ((flags_.scheduledRun || flags_.installMode || flags_.setUpMode) &&
        (!flags_.firstInstall || flags_.setUpMode)) {
      installed = install::CopyToInstallDir(run_, report_);
      const std::string installDir = env::ReadSetting("InstallDir");
      if (installed) {
        installed = RecordCatalogue(installDir);
      } else {
        // The files that did not arrive keep the old catalogue asking for
        // them: the next run tries again.
        report_.LogText(transfer::ErrorCaption(" CopyToInstallDir"),
                        "versions.ini kept: not every file was copied");
        note_.Fail(RunOutcome::OtherFailure, "not every file was copied into the installation");
      }
      install::PlaceFinalInstall(run_, false, installDir);
    }
    if (pluginResult && installed)
      install::RunSetupLaunch(install::SetupLaunchKind::FinalInstall, run_, unattended_);
    return installed;
  }

  // tempvers.ini becomes InstallDir's versions.ini in one step, after the
  // server's directory map, whose sets the new catalogue's sections follow:
  // the schedule set-up reads the two together, and a set the installation
  // did not have before (a later release's) is placed only through the map
  // that names it. A run ended between the two leaves the old catalogue,
  // which the next run finds older than the server's and does again.
  bool RecordCatalogue(const std::string& installDir) {
    unsigned long error = ERROR_READ_FAULT;
    const std::string mapTarget = installDir + "\\" + kDirectoryMapKey;
    auto map = ReadWholeFile(run_.WorkFolder() + kDirectoryMapKey);
    if (!map || !ReplaceFileContents(mapTarget, *map, error)) {
      report_.ReportSystemError(transfer::ErrorCaption(" directories.ini[" + mapTarget + "]"),
                                error);
      NoteSystemFailure(error, "directories.ini[" + mapTarget + "]");
      return false;
    }
    const std::string target = installDir + "\\" + kCatalogueKey;
    auto merged = ReadWholeFile(app_.tempCataloguePath);
    error = ERROR_READ_FAULT;
    if (merged && ReplaceFileContents(target, *merged, error)) {
      // From now on a client without keys wants the installation's key.
      if (trust_.Checked()) env::WriteSetting(kSignedCatalogueSetting, "1");
      return true;
    }
    report_.ReportSystemError(transfer::ErrorCaption(" versions.ini[" + target + "]"), error);
    NoteSystemFailure(error, "versions.ini[" + target + "]");
    return false;
  }

  // After a stopped download: the files still queued were not installed, so
  // neither the new catalogue nor the copy log may name them as the server's.
  bool ForgetUnfetched() {
    if (queue_.empty()) return true;
    auto local = catalogue::CatalogueIndex::FromFile(localCatalogue_);
    auto merged = ReadWholeFile(app_.tempCataloguePath);
    auto copyLog = ReadWholeFile(run_.CopyLogFile());
    unsigned long error = ERROR_READ_FAULT;
    if (merged && copyLog &&
        ReplaceFileContents(app_.tempCataloguePath, KeepLocalLinesFor(*merged, local, queue_),
                            error) &&
        ReplaceFileContents(run_.CopyLogFile(), WithoutListedFiles(*copyLog, queue_), error))
      return true;
    report_.ReportSystemError(transfer::ErrorCaption(" tempvers.ini"), error);
    NoteSystemFailure(error, "tempvers.ini");
    return false;
  }

  // The component files that have a line in the installed catalogue, looked
  // up as the selection looks them up (server's component folder, key): the
  // ones it compares by version, and so the only ones with an installed copy
  // to lay into the work folder.
  catalogue::KeySet FilesTheInstallationLists() const {
    catalogue::KeySet listed;
    catalogue::TextList directories;
    if (!catalogue::ReadDirectoryList(kComponentGroup, run_.WorkFolder() + kDirectoryMapKey,
                                      run_.Language(), directories))
      return listed;
    const auto server = catalogue::CatalogueIndex::FromFile(run_.WorkFolder() + kCatalogueKey);
    const auto installed = catalogue::CatalogueIndex::FromFile(localCatalogue_);
    for (const std::string& directory : directories) {
      catalogue::TextList keys;
      server.SectionKeys(directory, keys);
      for (const std::string& key : keys)
        if (installed.Value(directory, key)) listed.Add(key);
    }
    return listed;
  }

  // The component files laid into the work folder: the installed copies and
  // the downloads. Only a first installation, which copies nothing, leaves
  // out the files it did not fetch; one that is still missing now is a
  // failure the expansion reports.
  catalogue::TextList FilesInWorkFolder() const {
    catalogue::TextList laid;
    for (const std::string& file : componentFiles_)
      if (laid_.Contains(file)) laid.push_back(file);
    return laid;
  }

  INT_PTR Download(catalogue::TextList& queue, const std::string& directory, uint64_t range,
                   RunOutcome refusedAs,
                   std::shared_ptr<const transfer::OwnListings> patches = nullptr,
                   catalogue::TextList* leftOut = nullptr) {
    transfer::ProgressDialog dialog(Text(IDS_TRANSFER_STATUS), Text(IDS_TRANSFER_TITLE), nullptr,
                                    queue, session_->GetConnection(), run_.WorkFolder(), directory,
                                    session_);
    dialog.range = range;
    if (digests_) dialog.SetDownloadCheck(DigestCheck(digests_));
    if (patches) dialog.SetOwnListings(std::move(patches), leftOut);
    INT_PTR result = dialog.DoModal();
    LogRefusals(dialog);
    // The queue keeps what did not arrive, the failed file first.
    LogCertificateProblem(dialog, result, queue.empty() ? directory : queue.front());
    if (result != transfer::ResultDone)
      NoteTransferFailure(dialog, refusedAs, queue.empty() ? directory : queue.front(), leftOut);
    return result;
  }

  // Why a transfer step did not end as done: a file it refused (not one left
  // out for its full file), a full disk, or else the server that could not
  // be reached.
  void NoteTransferFailure(const transfer::ProgressDialog& dialog, RunOutcome refusedAs,
                           const std::string& file, const catalogue::TextList* leftOut = nullptr) {
    const auto refusals = dialog.Refusals();
    std::vector<std::string> refused;
    for (const transfer::WorkerLink::Refusal& refusal : refusals) refused.push_back(refusal.file);
    const auto deciding = DecidingRefusal(refused, leftOut ? *leftOut : catalogue::TextList());
    if (deciding)
      note_.Fail(refusedAs, refusals[*deciding].file + ": " + refusals[*deciding].reason);
    else if (IsDiskFull(dialog.TransferError()))
      note_.Fail(RunOutcome::DiskFull, file);
    else
      note_.Fail(RunOutcome::NoConnection, file + " did not arrive");
  }

  // A system error that ended a step: a full disk has its own class.
  void NoteSystemFailure(DWORD error, const std::string& what) {
    note_.Fail(IsDiskFull(error) ? RunOutcome::DiskFull : RunOutcome::OtherFailure, what);
  }

  // The retry prompt of the expansions, which notes a full disk given up.
  install::RetryPrompt RetryPrompt() {
    return [this, ask = install::DiskFullRetryPrompt()](DWORD cause) {
      const bool again = ask(cause);
      if (!again) NoteSystemFailure(cause, "expansion: " + transfer::ErrorReport::SystemErrorText(cause));
      return again;
    };
  }

  // A secure server whose certificate (or channel) failed: the user's choice
  // follows as for any failed transfer, and the log says why in words. A step
  // that succeeded after a Try again has nothing to explain.
  void LogCertificateProblem(const transfer::ProgressDialog& dialog, INT_PTR result,
                             const std::string& file) {
    if (result == transfer::ResultDone) return;
    const DWORD code = dialog.TransferError();
    const std::string reason = transfer::CertificateProblem(code);
    if (!reason.empty())
      report_.LogText(transfer::ErrorCaption(" " + file), reason + " #" + std::to_string(code));
  }

  // The files that arrived but were refused (too long, or failing a
  // check): one line per file and reason, whatever the run did next.
  void LogRefusals(const transfer::ProgressDialog& dialog) {
    for (const transfer::WorkerLink::Refusal& refusal : dialog.Refusals())
      report_.LogText(transfer::ErrorCaption(" " + refusal.file),
                      "the server's file was refused: " + refusal.reason + " (" +
                          std::to_string(refusal.attempts) +
                          (refusal.attempts == 1 ? " attempt)" : " attempts)"));
  }

  bool ExpandCatalogue(const std::string& name) {
    if (install::ExpandCatalogueFile(run_, name, RetryPrompt(), report_)) return true;
    note_.Fail(RunOutcome::OtherFailure, name + " could not be expanded");
    return false;
  }

  // The failure choice after an unusable catalogue: 6 tries the server
  // again; stop, a local install or no answer end the run.
  Next AskAfterFailure() {
    int choice = install::OfferLocalInstall(run_, unattended_,
                                            install::FailureChoiceDialogPrompt(nullptr));
    return choice == install::kOfferTryAgain ? Next::StartOver : Next::End;
  }

  // The progress dialog could not be shown: say so and end.
  Next ShowFailed() {
    report_.ReportSystemError(transfer::ErrorCaption(" ProgressDialog"), ::GetLastError());
    note_.Fail(RunOutcome::OtherFailure, "the progress dialog could not be made");
    return Next::End;
  }

  catalogue::UnsafePathReport UnsafePathLog() {
    return [this](const std::string& path) {
      report_.LogText(transfer::ErrorCaption(std::string(" ") + kComponentGroup),
                      "unsafe path skipped: " + path);
    };
  }

  void DropSession(bool offerHangUp) {
    if (!session_) return;
    session_->Disconnect(offerHangUp);
    session_.reset();
  }

  UpdateApp& app_;
  env::StartFlags& flags_;
  env::RunEnvironment& run_;
  transfer::ErrorReport& report_;
  bool unattended_ = false;
  // Why the run failed, for a quiet run's outcome; the change check found
  // nothing newer.
  OutcomeNote note_;
  bool upToDate_ = false;
  bool pluginFailed_ = false;  // the plug-in's part of the installation did not run
  std::unique_ptr<transfer::ServerSession> session_;
  std::string installation_;  // the installation's folder (env/installation.h), ending in "\"
  std::string localCatalogue_;  // its catalogue
  std::string otherSetsSource_;  // the catalogue the other sets' sections come from
  catalogue::TextList componentFiles_;
  catalogue::KeySet laid_;      // component files copied into the work folder or selected
  catalogue::KeySet unusable_;  // component files whose installed copy could not be copied
  catalogue::TextList queue_;
  // What the run trusts, and the signed catalogue's digests when it checks.
  CatalogueTrust trust_;
  std::shared_ptr<const catalogue::DigestTable> digests_;
  PatchStep patches_;
};

}  // namespace

bool UpdateRun(UpdateApp& app, transfer::ErrorReport& report) {
  // Downloads held since their check that no expansion took (a stopped or
  // failed run) are let go, so that the clean-up can delete them.
  win32::HeldDownloadsScope letGoAtTheEnd;
  return Run(app, report).Perform();
}

}  // namespace client
