#include "transfer/workers/connect_server.h"

#include "dialogs/failure_choice_dialog.h"
#include "transfer/progress_messages.h"
#include "transfer/server_session.h"

namespace transfer {

void ConnectServer(const ConnectParams& params, WorkerLink& link) {
  ServerSession* session = params.session;
  if (!session) {
    link.Post(WMU_FAILED);
    return;
  }
  session->SetStatusWindow(params.dialog);
  const bool connected = session->Connect();
  if (link.StopRequested()) return;
  if (connected) {
    // From here on the session is the caller's again.
    link.Post(WMU_CONNECTED, 0, reinterpret_cast<LPARAM>(session));
    link.Post(WMU_DONE);
    return;
  }
  // No owner: the progress dialog stays usable behind the question.
  dialogs::FailureChoiceDialog choice;
  choice.DoModal();
  if (link.StopRequested()) return;
  switch (choice.choice) {
    case dialogs::FailureChoiceDialog::kTryAgain:
      link.Post(WMU_RETRY_CONNECT);  // the caller makes a new session
      break;
    case dialogs::FailureChoiceDialog::kStop:  // the dialog's cancel command
      session->Disconnect(true);
      link.Post(WMU_CANCELLED);
      break;
    default:  // button 1003: give up
      session->Disconnect(true);
      link.Post(WMU_FAILED);
      break;
  }
}

}  // namespace transfer
