#pragma once
// The modal progress dialog (template 1011) behind every long step: it starts
// one worker thread for its mode, moves its bar and "%d / %d KB" counter as
// the worker reports, and ends with the result code of the worker's end
// message, or with IDCANCEL after a confirmed Cancel.
//
// The caller constructs it for one mode, sets `range`, calls DoModal and
// reads the result (and `connectedSession` in the connect mode). DoModal
// returns only when the worker thread has ended, so nothing the caller lent
// it (queue, session, open files) is touched after that. After a confirmed
// Cancel the window stays, its Cancel button disabled, until the worker has
// gone: a call that cannot be cut short is waited for in sight.
#include <windows.h>
#include <wininet.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/text_list.h"
#include "env/run_environment.h"
#include "transfer/progress_meter.h"
#include "transfer/worker_link.h"
#include "transfer/worker_params.h"
#include "win32/dialog.h"
#include "win32/worker_thread.h"

namespace transfer {

class ServerSession;

// End codes of the dialog besides IDCANCEL (confirmed Cancel).
constexpr INT_PTR ResultDone = 1;
constexpr INT_PTR ResultFailed = 1031;
constexpr INT_PTR ResultCancelled = 1032;
constexpr INT_PTR ResultRetryConnect = 1033;
constexpr INT_PTR ResultStopped = 1037;

class ProgressDialog : public win32::Dialog {
 public:
  static constexpr UINT kTemplate = 1011;

  // Mode 1, FetchCatalogue.
  ProgressDialog(std::string statusText, std::string title, HWND parent, HINTERNET connection,
                 std::string workFolder, ServerSession* session);
  // Mode 2, DownloadComponents.
  ProgressDialog(std::string statusText, std::string title, HWND parent,
                 catalogue::TextList& queue, HINTERNET connection, std::string downloadFolder,
                 std::string directoryName, std::unique_ptr<ServerSession>& session);
  // Mode 3, ConnectServer.
  ProgressDialog(std::string statusText, std::string title, HWND parent, ServerSession* session);
  // Mode 4, RunScheduleUpdate.
  ProgressDialog(std::string statusText, std::string title, HWND parent,
                 const env::RunEnvironment* environment, std::string targetFolder,
                 catalogue::TextList& copyList, std::FILE* catalogueFile,
                 std::FILE* directoryMapFile);
  // Mode 5, CopyFiles.
  ProgressDialog(std::string statusText, std::string title, HWND parent,
                 std::string destinationFolder, std::string sourcePath,
                 catalogue::TextList fileNames);
  ~ProgressDialog() override;

  // Shows the dialog and runs the worker; returns the result code once the
  // worker thread has ended. -1 when the template cannot be shown.
  INT_PTR DoModal();

  // Upper end of the bar: bytes in modes 1 and 2, files in mode 5. Set
  // before DoModal.
  uint64_t range = 0;

  // Mode 1: also fetch the catalogue's signature. Mode 2: a check each
  // download must pass besides its CRC. Set before DoModal.
  void FetchSignature();
  // Mode 1: the size of the installed catalogue (versions.in_), which sets
  // the most a copy of the server's may hold (CatalogueSizeLimit).
  void SetInstalledCatalogueSize(uint64_t bytes);
  void SetDownloadCheck(DownloadCheck check);
  // Mode 2: the queue's files that the catalogue does not list, and the
  // list that receives those of them the step left out (DownloadParams).
  void SetOwnListings(std::shared_ptr<const OwnListings> listings, catalogue::TextList* leftOut);

  // Mode 3: the session the worker connected (not owned).
  ServerSession* connectedSession = nullptr;

  ProgressMode Mode() const { return mode_; }
  // Modes 1 and 2: the error code of the worker's last failed request (a
  // certificate problem, a refused connection), 0 when none failed.
  DWORD TransferError() const { return link_ ? link_->Failure() : 0; }
  // The files the worker refused although they arrived, and why.
  std::vector<WorkerLink::Refusal> Refusals() const {
    return link_ ? link_->Refusals() : std::vector<WorkerLink::Refusal>();
  }
  // Whether the worker thread is still running (false once DoModal returned).
  bool WorkerRunning() const { return worker.Started() && !worker.Finished(); }
  // Bytes (or the file number) the bar last counted; read after DoModal, it
  // is where the step ended.
  uint64_t MeterPosition() const { return meter_ ? meter_->Position() : 0; }

 protected:
  BOOL OnInitDialog() override;
  bool OnCommand(int id, int code, HWND control) override;
  void OnOK() override {}  // Enter must not end a running step
  void OnCancel() override;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
  // The step's work goes on without a person: the same dialog as a
  // message-only window, never shown, so that the worker's messages and the
  // session's status texts reach it as ever.
  INT_PTR AnswerWithoutWindow() override { return RunMessageOnly(); }

 private:
  ProgressDialog(std::string statusText, std::string title, HWND parent, ProgressMode mode);

  void OnStatusText(WPARAM kind, LPARAM text);
  void OnProgress(WPARAM amount, LPARAM stepKind);
  bool ProgressQueued() const;
  void ShowProgress();
  void OnConnected(ServerSession* session);
  // While a confirmed Cancel waits for the worker: ends the dialog once the
  // worker has gone.
  void OnStopTimer();
  // Ends with the worker's result; later end messages change nothing.
  void Finish(INT_PTR result);
  void ReleaseParams();
  bool StartWorker();
  // Keeps the session's status texts away from a window that has ended.
  void DetachStatusWindow();

  std::unique_ptr<CatalogueParams> catalogueParams;
  std::unique_ptr<DownloadParams> downloadParams;
  std::unique_ptr<ConnectParams> connectParams;
  std::unique_ptr<ScheduleParams> scheduleParams;
  std::unique_ptr<CopyParams> copyParams;
  win32::WorkerThread worker;
  std::string statusText;
  std::string title;
  ProgressMode mode_;

  std::shared_ptr<WorkerLink> link_;
  std::optional<ProgressMeter> meter_;
  HWND progressBar = nullptr;
  HWND animation = nullptr;
  HWND cancelButton = nullptr;
  bool showStatusTexts = true;
  bool ended_ = false;
  // Cancel confirmed, the worker not yet gone: the dialog stays until it is.
  bool stopping_ = false;
  static constexpr UINT_PTR kStopTimer = 2;
  static constexpr DWORD kStopPollMs = 50;
  static constexpr UINT_PTR kPaintTimer = 1;
  static constexpr DWORD kPaintIntervalMs = 25;
  DWORD lastPaint_ = 0;
  bool paintPending_ = false;
  // The Cancel question while it is open.
  win32::Dialog* openConfirmation_ = nullptr;
  HWND shownWindow_ = nullptr;
  // The session whose status texts the dialog shows (modes 1 and 3).
  ServerSession* statusSession_ = nullptr;
};

}  // namespace transfer
