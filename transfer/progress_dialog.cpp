#include "transfer/progress_dialog.h"

#include <commctrl.h>

#include "dialogs/prompt_dialogs.h"
#include "resources/ids.h"
#include "transfer/progress_messages.h"
#include "transfer/server_session.h"
#include "transfer/workers/connect_server.h"
#include "transfer/workers/copy_files.h"
#include "transfer/workers/download_components.h"
#include "transfer/workers/fetch_catalogue.h"
#include "transfer/workers/schedule_update.h"
#include "win32/posted_payload.h"
#include "win32/resources.h"

namespace transfer {

namespace {

// How each mode looks. The schedule step cannot be cancelled and has no
// measure, so it shows neither bar nor Cancel.
struct ModeLook {
  ProgressMode mode;
  int clip;
  bool centred;
  bool barAndCancel;
  MeterUnit unit;
};

constexpr ModeLook kModeLooks[] = {
    {ProgressMode::FetchCatalogue, IDR_CLIP_TRANSFER, false, true, MeterUnit::Bytes},
    {ProgressMode::DownloadComponents, IDR_CLIP_TRANSFER, false, true, MeterUnit::Bytes},
    {ProgressMode::ConnectServer, IDR_CLIP_CONNECT, true, true, MeterUnit::Bytes},
    {ProgressMode::RunScheduleUpdate, IDR_CLIP_SCHEDULE, true, false, MeterUnit::Bytes},
    {ProgressMode::CopyFiles, IDR_CLIP_TRANSFER, false, true, MeterUnit::Files},
};

const ModeLook* LookOf(ProgressMode mode) {
  for (const ModeLook& look : kModeLooks)
    if (look.mode == mode) return &look;
  return nullptr;
}

void AddStyle(HWND window, LONG_PTR style) {
  ::SetWindowLongPtrA(window, GWL_STYLE, ::GetWindowLongPtrA(window, GWL_STYLE) | style);
}

// The worker's end messages and the results they give.
struct EndMessage {
  UINT message;
  INT_PTR result;
};
constexpr EndMessage kEndMessages[] = {
    {WMU_DONE, ResultDone},           {WMU_FAILED, ResultFailed},
    {WMU_CANCELLED, ResultCancelled}, {WMU_RETRY_CONNECT, ResultRetryConnect},
    {WMU_STOPPED, ResultStopped},
};

// The Cancel question, shown the moment it is made. A dialog box without
// WS_VISIBLE appears only once its thread's queue runs empty, and a running
// worker keeps that queue busy with progress messages until the step ends,
// so the question would stay hidden until it no longer had an answer.
class CancelQuestion : public dialogs::ConfirmDialog {
 public:
  CancelQuestion()
      : ConfirmDialog(win32::LoadResString(IDS_CANCEL_CONFIRM_TEXT),
                      win32::LoadResString(IDS_CANCEL_CONFIRM_TITLE)) {}

 protected:
  BOOL OnInitDialog() override {
    BOOL focusDefault = ConfirmDialog::OnInitDialog();
    ::ShowWindow(Handle(), SW_SHOW);
    return focusDefault;
  }
};

}  // namespace

ProgressDialog::ProgressDialog(std::string statusText_, std::string title_, HWND parent,
                               ProgressMode mode)
    : win32::Dialog(kTemplate, parent),
      statusText(std::move(statusText_)),
      title(std::move(title_)),
      mode_(mode) {}

ProgressDialog::ProgressDialog(std::string statusText_, std::string title_, HWND parent,
                               HINTERNET connection, std::string workFolder,
                               ServerSession* session)
    : ProgressDialog(std::move(statusText_), std::move(title_), parent,
                     ProgressMode::FetchCatalogue) {
  catalogueParams.reset(new CatalogueParams{nullptr, connection, std::move(workFolder), session});
  statusSession_ = session;
}

ProgressDialog::ProgressDialog(std::string statusText_, std::string title_, HWND parent,
                               catalogue::TextList& queue, HINTERNET connection,
                               std::string downloadFolder, std::string directoryName,
                               std::unique_ptr<ServerSession>& session)
    : ProgressDialog(std::move(statusText_), std::move(title_), parent,
                     ProgressMode::DownloadComponents) {
  downloadParams.reset(new DownloadParams{nullptr, &queue, connection, std::move(downloadFolder),
                                          std::move(directoryName), &session, {}, nullptr, nullptr});
}

ProgressDialog::ProgressDialog(std::string statusText_, std::string title_, HWND parent,
                               ServerSession* session)
    : ProgressDialog(std::move(statusText_), std::move(title_), parent,
                     ProgressMode::ConnectServer) {
  connectParams.reset(new ConnectParams{nullptr, session});
  statusSession_ = session;
}

ProgressDialog::ProgressDialog(std::string statusText_, std::string title_, HWND parent,
                               const env::RunEnvironment* environment, std::string targetFolder,
                               catalogue::TextList& copyList, std::FILE* catalogueFile,
                               std::FILE* directoryMapFile)
    : ProgressDialog(std::move(statusText_), std::move(title_), parent,
                     ProgressMode::RunScheduleUpdate) {
  scheduleParams.reset(new ScheduleParams{nullptr, environment, std::move(targetFolder),
                                          &copyList, catalogueFile, directoryMapFile});
}

ProgressDialog::ProgressDialog(std::string statusText_, std::string title_, HWND parent,
                               std::string destinationFolder, std::string sourcePath,
                               catalogue::TextList fileNames)
    : ProgressDialog(std::move(statusText_), std::move(title_), parent, ProgressMode::CopyFiles) {
  copyParams.reset(new CopyParams{nullptr, std::move(destinationFolder), std::move(sourcePath),
                                  std::move(fileNames)});
}

// DoModal has joined the worker of a dialog that was shown; the worker
// member's own destructor covers any other way out.
ProgressDialog::~ProgressDialog() = default;

void ProgressDialog::FetchSignature() {
  if (catalogueParams) catalogueParams->fetchSignature = true;
}

void ProgressDialog::SetInstalledCatalogueSize(uint64_t bytes) {
  if (catalogueParams) catalogueParams->installedSize = bytes;
}

void ProgressDialog::SetDownloadCheck(DownloadCheck check) {
  if (downloadParams) downloadParams->furtherCheck = std::move(check);
}

void ProgressDialog::SetOwnListings(std::shared_ptr<const OwnListings> listings,
                                    catalogue::TextList* leftOut) {
  if (!downloadParams) return;
  downloadParams->ownListings = std::move(listings);
  downloadParams->leftOut = leftOut;
}

INT_PTR ProgressDialog::DoModal() {
  INT_PTR result = win32::Dialog::DoModal();
  // A window that went without an end message from the worker (the system
  // closed it) leaves a worker that must stop all the same.
  if (link_ && !ended_) link_->Stop();
  // The window is gone; a worker told to stop may still be on its way out.
  // Waiting here keeps the caller's queue, session and files ours until it
  // is. A prompt it opened just after the stop is closed again meanwhile.
  while (!worker.Join(100))
    if (link_ && link_->StopRequested()) link_->ClosePrompts();
  DetachStatusWindow();
  return result;
}

BOOL ProgressDialog::OnInitDialog() {
  shownWindow_ = Handle();
  SetItemText(IDC_PROGRESS_STATUS, statusText);
  ::SetWindowTextA(Handle(), title.c_str());
  animation = Item(IDC_PROGRESS_ANIMATION);
  progressBar = Item(IDC_PROGRESS_BAR);
  cancelButton = Item(IDC_PROGRESS_CANCEL);

  const ModeLook* look = LookOf(mode_);
  meter_.emplace(look ? look->unit : MeterUnit::Bytes, range);
  ::SendMessageA(progressBar, PBM_SETRANGE32, 0, meter_->BarRange());
  if (!look) return TRUE;  // an unknown mode starts nothing; Cancel still ends it
  if (look->centred) {
    AddStyle(animation, ACS_CENTER);
    if (mode_ == ProgressMode::ConnectServer) AddStyle(Item(IDC_PROGRESS_STATUS), SS_CENTER);
  }
  ::SendMessageA(animation, ACM_OPENA, 0, static_cast<LPARAM>(look->clip));
  if (!look->barAndCancel) {
    ::ShowWindow(progressBar, SW_HIDE);
    ::ShowWindow(cancelButton, SW_HIDE);
  }
  if (!StartWorker()) Finish(ResultFailed);
  return TRUE;
}

bool ProgressDialog::StartWorker() {
  link_ = std::make_shared<WorkerLink>(Handle());
  std::shared_ptr<WorkerLink> link = link_;
  win32::WorkerThread::Job job;
  // Each job owns a copy of its record: the dialog may release its own as
  // soon as the end message arrives.
  switch (mode_) {
    case ProgressMode::FetchCatalogue:
      catalogueParams->dialog = Handle();
      job = [params = *catalogueParams, link](const win32::StopSignal&) {
        FetchCatalogue(params, *link);
      };
      break;
    case ProgressMode::DownloadComponents:
      downloadParams->dialog = Handle();
      job = [params = *downloadParams, link](const win32::StopSignal&) {
        DownloadComponents(params, *link);
      };
      break;
    case ProgressMode::ConnectServer:
      connectParams->dialog = Handle();
      job = [params = *connectParams, link](const win32::StopSignal&) {
        ConnectServer(params, *link);
      };
      break;
    case ProgressMode::RunScheduleUpdate:
      scheduleParams->dialog = Handle();
      job = [params = *scheduleParams, link](const win32::StopSignal&) {
        RunScheduleUpdate(params, *link);
      };
      break;
    case ProgressMode::CopyFiles:
      copyParams->dialog = Handle();
      job = [params = *copyParams, link](const win32::StopSignal&) { CopyFiles(params, *link); };
      break;
  }
  // The worker's thread is known to the link, which closes its prompts at a
  // stop. A worker that throws has not posted its end: the dialog would wait
  // for ever, so its failure ends the dialog instead.
  auto run = [job = std::move(job), link](const win32::StopSignal& stop) {
    link->SetWorkerThread(::GetCurrentThreadId());
    job(stop);
  };
  return worker.Start(std::move(run), [link] { link->Post(WMU_FAILED); });
}

bool ProgressDialog::OnCommand(int id, int code, HWND control) {
  if (id == IDC_PROGRESS_CANCEL) {
    OnCancel();
    return true;
  }
  return win32::Dialog::OnCommand(id, code, control);
}

void ProgressDialog::OnCancel() {
  if (mode_ == ProgressMode::RunScheduleUpdate) return;  // runs to its end
  if (ended_ || stopping_ || openConfirmation_) return;
  CancelQuestion confirm;
  openConfirmation_ = &confirm;
  INT_PTR answer = confirm.DoModal();
  openConfirmation_ = nullptr;
  // The worker may have finished while the question was open: its result
  // stands, the answer no longer matters.
  if (ended_ || answer != IDOK) return;
  if (link_) link_->Stop();  // no more writes, posts or prompts; the tracked file is closed
  if (!WorkerRunning()) {
    Finish(IDCANCEL);
    return;
  }
  // The stop closed the pending request, which ends a call that waits on the
  // server; a name being resolved cannot be cut short, and under Wine a
  // close does not end a read either (the transfer time-out does). Until the
  // worker has gone the dialog stays as it is, so the user sees what is
  // being waited for instead of a run that seems to have ended.
  stopping_ = true;
  ::EnableWindow(cancelButton, FALSE);
  if (!::SetTimer(Handle(), kStopTimer, kStopPollMs, nullptr)) Finish(IDCANCEL);
}

void ProgressDialog::OnStopTimer() {
  if (ended_) return;
  if (WorkerRunning()) {
    // A prompt the worker opened just before it saw the stop.
    if (link_) link_->ClosePrompts();
    return;
  }
  ::KillTimer(Handle(), kStopTimer);
  Finish(IDCANCEL);
}

LRESULT ProgressDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  for (const EndMessage& end : kEndMessages) {
    if (message == end.message) {
      handled = true;
      Finish(end.result);
      return 0;
    }
  }
  switch (message) {
    case WMU_STATUS_TEXT:
      handled = true;
      OnStatusText(wParam, lParam);
      return 0;
    case WMU_PROGRESS:
      handled = true;
      OnProgress(wParam, lParam);
      return 0;
    case WMU_CONNECTED:
      handled = true;
      OnConnected(reinterpret_cast<ServerSession*>(lParam));
      return 0;
    case WM_TIMER:
      if (wParam == kStopTimer) {
        handled = true;
        OnStopTimer();
        return 0;
      }
      if (wParam != kPaintTimer) return 0;
      handled = true;
      if (!ended_ && meter_) ShowProgress();
      return 0;
    case WMU_TRACK_FILE:
      handled = true;
      if (!ended_ && link_) link_->SetTrackedFile(reinterpret_cast<HANDLE>(lParam));
      return 0;
    default:
      return 0;
  }
}

void ProgressDialog::OnStatusText(WPARAM kind, LPARAM text) {
  if (kind == kFileNameText) {
    // Workers post file names as payloads; take it even when it is not shown.
    std::unique_ptr<std::string> name = win32::TakePayload<std::string>(Handle(), text);
    if (name && !ended_) SetItemText(IDC_PROGRESS_STATUS, *name);
    return;
  }
  if (ended_) return;
  if (kind == kFileNamesFollow) {
    showStatusTexts = false;
  } else if (kind == kSessionStatusText && showStatusTexts && text) {
    // Sent by the session: the text lives on its stack until we return.
    SetItemText(IDC_PROGRESS_STATUS, reinterpret_cast<const char*>(text));
  }
}

void ProgressDialog::OnProgress(WPARAM amount, LPARAM stepKind) {
  if (ended_ || !meter_) return;
  meter_->Apply(amount, static_cast<long>(stepKind));
  // A download posts one message per chunk it reads, far more often than a
  // person can follow and than the bar and the counter can be painted
  // without slowing the transfer (each paint is a round of calls to the
  // window system): the meter takes every message and the window shows it
  // at most every kPaintIntervalMs. The last state of a burst is shown by
  // the next message or, when none is queued, by the timer. A backlog that
  // never empties still paints when the interval is up: timers wait for an
  // empty queue.
  const DWORD sincePaint = ::GetTickCount() - lastPaint_;
  if (sincePaint >= kPaintIntervalMs) {
    ShowProgress();
  } else if (!paintPending_ && !ProgressQueued()) {
    paintPending_ = ::SetTimer(Handle(), kPaintTimer, kPaintIntervalMs - sincePaint, nullptr) != 0;
    if (!paintPending_) ShowProgress();
  }
}

bool ProgressDialog::ProgressQueued() const {
  // Posted messages only: nothing sent to the dialog is handled from here.
  MSG next;
  return ::PeekMessageA(&next, Handle(), WMU_PROGRESS, WMU_PROGRESS,
                        PM_NOREMOVE | PM_NOYIELD | PM_QS_POSTMESSAGE) != FALSE;
}

void ProgressDialog::ShowProgress() {
  if (paintPending_) {
    ::KillTimer(Handle(), kPaintTimer);
    paintPending_ = false;
  }
  lastPaint_ = ::GetTickCount();
  ::SendMessageA(progressBar, PBM_SETPOS, static_cast<WPARAM>(meter_->BarPosition()), 0);
  if (meter_->ShowsCounter()) SetItemText(IDC_PROGRESS_COUNTER, meter_->CounterText());
}

void ProgressDialog::OnConnected(ServerSession* session) {
  if (ended_ || !session) return;
  connectedSession = session;
  session->SetStatusWindow(Handle());
}

void ProgressDialog::Finish(INT_PTR result) {
  if (ended_) return;
  ended_ = true;
  if (link_) link_->Close();
  // A question about cancelling a step that has ended has no answer left.
  if (openConfirmation_ && openConfirmation_->Handle())
    ::PostMessageA(openConfirmation_->Handle(), WM_COMMAND, IDCANCEL, 0);
  ReleaseParams();
  EndDialog(result);
}

void ProgressDialog::ReleaseParams() {
  catalogueParams.reset();
  downloadParams.reset();
  connectParams.reset();
  scheduleParams.reset();
  copyParams.reset();
}

void ProgressDialog::DetachStatusWindow() {
  if (!shownWindow_) return;
  for (ServerSession* session : {statusSession_, connectedSession})
    if (session && session->StatusWindow() == shownWindow_) session->SetStatusWindow(nullptr);
}

}  // namespace transfer
