/*
 * Asks at a scheduled start whether to update now, not now, switch updates off or change the
 * schedule. The radio buttons keep choice current through OnCommand, and the caller reads it after
 * the modal call. Changing the schedule ends with IDOK as well, so choice is what tells it apart
 * from updating now. Escape, closing and Cancel ask first and end with IDCANCEL only when
 * confirmed. The change button is followed through its own messages so that it looks pushed while
 * the mouse is over it and Enter on it acts like a click.
 */
#include "dialogs/scheduled_run_dialog.h"

#include "dialogs/enter_key.h"
#include "dialogs/prompt_dialogs.h"
#include "dialogs/schedule_texts.h"
#include "resources/ids.h"
#include "win32/help.h"
#include "win32/resources.h"

namespace dialogs {

namespace {
// Marks a control or template in the help map that has no topic.
constexpr DWORD kNoHelp = static_cast<DWORD>(-1);

}  // namespace

// The label and the change button share topic 104; the closing zero pair ends the map.
const DWORD ScheduledRunDialog::kHelpMap[] = {
    IDC_CHOICE_GROUP, kNoHelp, IDC_UPDATE_NOW, 101, IDC_NOT_NOW, 102,
    IDC_SWITCH_OFF,   103,     IDOK,           kNoHelp, IDC_CHANGE_LABEL, 104,
    IDC_CHANGE_SCHEDULE, 104,  kTemplate,      kNoHelp, 0, 0};

ScheduledRunDialog::ScheduledRunDialog(const StoredSchedule& stored, HWND owner)
    : win32::Dialog(kTemplate, owner), stored_(stored) {}

BOOL ScheduledRunDialog::OnInitDialog() {
  ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
  // The change button's own messages are handled in OnItemMessage.
  SubclassItem(IDC_CHANGE_SCHEDULE);
  ::CheckRadioButton(Handle(), IDC_UPDATE_NOW, IDC_SWITCH_OFF, IDC_UPDATE_NOW);
  choice = kUpdateNow;
  if (installMode) SetItemText(IDC_NOT_NOW, win32::LoadResString(IDS_CLOSE_WITHOUT_UPDATE));
  ShowScheduleTexts();
  return TRUE;
}

void ScheduledRunDialog::ShowScheduleTexts() {
  std::string nextRun = win32::LoadResString(IDS_NEXT_RUN);
  std::string nextRunText, frequencyPart;
  // Switched off: the switch-off choice and both sentences are disabled, and the off text serves
  // both as the frequency part and after the next-run prefix.
  if (stored_.switchedOff) {
    for (int id : {IDC_SWITCH_OFF, IDC_FREQUENCY_SENTENCE, IDC_NEXT_RUN}) EnableItem(id, false);
    frequencyPart = win32::LoadResString(IDS_SCHEDULE_OFF);
    nextRunText = NextRunWithoutDateText(nextRun, frequencyPart);
  } else {
    std::string date = LongDateText(stored_.nextYear, stored_.nextMonth, stored_.nextDay);
    if (date.empty()) {
      // Nothing stored, or no real day: a time of day alone would read as a
      // date that is not there.
      nextRunText = NextRunWithoutDateText(nextRun, win32::LoadResString(IDS_NO_NEXT_RUN));
    } else {
      // Absent time parts show as 0: hour -1, minute 5, second -1 gives "0:05:00".
      int hour = stored_.hour, minute = stored_.minute, second = stored_.second;
      std::string time = TimeOfDayText(hour < 0 ? 0 : hour, minute < 0 ? 0 : minute,
                                       second < 0 ? 0 : second);
      nextRunText = NextRunText(nextRun, date, time);
    }
    // An absent frequency reads as every four weeks; an unknown value gives an empty part, so the
    // sentence ends with its "." at once.
    frequencyPart = FrequencyPart(stored_.frequency,
                                  win32::LoadResString(IDS_FREQ_WEEKLY),
                                  win32::LoadResString(IDS_FREQ_FOUR_WEEKS),
                                  win32::LoadResString(IDS_FREQ_TWELVE_WEEKS));
  }
  SetItemText(IDC_NEXT_RUN, nextRunText);
  SetItemText(IDC_FREQUENCY_SENTENCE,
              win32::LoadResString(IDS_SCHEDULE_SENTENCE) + frequencyPart + ".");
}

bool ScheduledRunDialog::OnCommand(int id, int code, HWND control) {
  switch (id) {
    case IDC_UPDATE_NOW:
      choice = kUpdateNow;
      return true;
    case IDC_NOT_NOW:
      choice = kNotNow;
      return true;
    case IDC_SWITCH_OFF:
      choice = kSwitchOff;
      return true;
    case IDC_CHANGE_SCHEDULE:
      OnChangeScheduleButton();
      return true;
    case IDCANCEL:
      // A button with the cancel number changes the schedule; Escape (no
      // such button behind it) asks whether to stop.
      if (control && ::GetDlgCtrlID(control) == IDCANCEL) {
        OnChangeScheduleButton();
      } else {
        AskToStop();
      }
      return true;
    default:
      return win32::Dialog::OnCommand(id, code, control);
  }
}

void ScheduledRunDialog::OnOK() { EndDialog(IDOK); }

INT_PTR ScheduledRunDialog::AnswerWithoutWindow() {
  // Any answer other than update now ends as unanswered; choice is set because it is what the
  // caller reads.
  if (AnswerQuietly(QuietPrompt::ScheduledRun) != QuietAnswer::UpdateNow)
    return EndCodeOf(QuietAnswer::NotAnswered);
  choice = kUpdateNow;
  return IDOK;
}

// Cancel and Close end the dialog only through the confirmation.
void ScheduledRunDialog::OnCancel() { AskToStop(); }

void ScheduledRunDialog::OnClose() { AskToStop(); }

void ScheduledRunDialog::OnChangeScheduleButton() {
  choice = kChangeSchedule;
  EndDialog(IDOK);
}

void ScheduledRunDialog::AskToStop() {
  ConfirmDialog ask(win32::LoadResString(IDS_CANCEL_CONFIRM_TEXT),
                    win32::LoadResString(IDS_CANCEL_CONFIRM_TITLE), Handle());
  // ConfirmDialog ends with IDOK for yes; a no leaves this dialog open.
  if (ask.DoModal() == IDOK) EndDialog(IDCANCEL);
}

void ScheduledRunDialog::OnHelpInfo(const HELPINFO& info) {
  win32::ShowControlHelp(info, kHelpMap);
}

bool ScheduledRunDialog::OnContextMenu(HWND window, POINT) {
  win32::ShowContextMenuHelp(window, kHelpMap);
  return true;
}

// The change button looks pushed while the mouse is over it.
void ScheduledRunDialog::SetChangeButtonHot(bool hot) {
  HWND button = Item(IDC_CHANGE_SCHEDULE);
  // The state is sent only when it differs, so repeated mouse moves send nothing.
  bool pushed = (::SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
  if (pushed != hot) ::SendMessageA(button, BM_SETSTATE, hot ? TRUE : FALSE, 0);
}

LRESULT ScheduledRunDialog::OnMessage(UINT message, WPARAM, LPARAM, bool& handled) {
  // Clears the hot look when the pointer is back over the dialog, even without a leave message.
  if (message == WM_MOUSEMOVE) {  // over the dialog itself, off the button
    SetChangeButtonHot(false);
    handled = true;
  }
  return 0;
}

LRESULT ScheduledRunDialog::OnItemMessage(int id, HWND item, UINT message, WPARAM wParam,
                                          LPARAM lParam, bool& handled) {
  if (id != IDC_CHANGE_SCHEDULE) return 0;
  // Only moves without the left button held set the hot look. TrackMouseEvent asks for one leave
  // message, so it is asked for again on each move.
  if (message == WM_MOUSEMOVE && !(wParam & MK_LBUTTON)) {
    SetChangeButtonHot(true);
    TRACKMOUSEEVENT leave{sizeof leave, TME_LEAVE, item, 0};
    ::TrackMouseEvent(&leave);
  } else if (message == WM_MOUSELEAVE) {
    SetChangeButtonHot(false);
  }
  LRESULT result = 0;
  // When TakeEnterKey takes the message, Enter on the button acts like a click.
  if (TakeEnterKey(message, wParam, lParam, handled, result)) OnChangeScheduleButton();
  return result;
}

}  // namespace dialogs
