#include "launcher/cancel_question.h"

#include "dialogs/prompt_dialogs.h"
#include "launcher/own_texts.h"
#include "launcher/texts.h"
#include "resources/ids.h"

namespace launcher {

bool ConfirmCancel(HWND owner) {
  // Owned by the dialog that asks, so that it cannot be worked meanwhile.
  dialogs::ConfirmDialog question(LibraryText(IDS_LAUNCHER_CANCEL_TEXT, IDS_OWN_CANCEL_TEXT),
                                  LibraryText(IDS_CANCEL_CONFIRM_TITLE, IDS_OWN_CANCEL_TITLE),
                                  owner);
  return question.DoModal() == IDOK;
}

}  // namespace launcher
