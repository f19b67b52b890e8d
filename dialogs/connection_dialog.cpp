/*
 * Edits the proxy host and port used to reach the update server. The caller fills proxyText and
 * port before showing the dialog. OnInitDialog checks "use a proxy" when the text is non-empty,
 * and the edit notifications keep proxyInvalid and the OK button in step with what is typed.
 * OnItemMessage lets the subclassed help button act on Enter. A quiet run checks the stored values
 * without a window.
 */
#include "dialogs/connection_dialog.h"

#include "dialogs/enter_key.h"
#include "dialogs/prompt_dialogs.h"
#include "dialogs/proxy_host.h"
#include "resources/ids.h"
#include "win32/help.h"

namespace dialogs {

ConnectionDialog::ConnectionDialog(HWND owner) : win32::Dialog(kTemplate, owner) {}

void ConnectionDialog::DoDataExchange(win32::DataExchange& exchange) {
  exchange.Text(IDC_PROXY_HOST, proxyText);
  exchange.Number(IDC_PROXY_PORT, port);
}

BOOL ConnectionDialog::OnInitDialog() {
  ::SendDlgItemMessageA(Handle(), IDC_PROXY_PORT, EM_LIMITTEXT, 5, 0);
  useProxy = false;
  SubclassItem(IDC_HELP_BUTTON);
  // This is computed before the check box is set, so the RefreshOkButton call below already sees
  // it.
  proxyInvalid = !IsUsableProxyText(proxyText);
  if (!proxyText.empty()) {
    SetChecked(IDC_USE_PROXY, true);
    useProxy = true;
  }
  EnableProxyFields(useProxy);
  RefreshOkButton();
  return TRUE;
}

INT_PTR ConnectionDialog::AnswerWithoutWindow() {
  useProxy = !proxyText.empty();
  // With proxyText "host" and port 0, useProxy is true and the port is out of range, so "host:0"
  // is logged as not answered and EndCodeOf gives -1.
  proxyInvalid = useProxy && !IsUsableProxyText(proxyText);
  if (useProxy && (proxyInvalid || port < 1 || port > 65535))
    return EndCodeOf(LogQuietAnswer(QuietPrompt::ConnectionSettings, QuietAnswer::NotAnswered,
                                    "the stored proxy is not usable: " + proxyText + ":" +
                                        std::to_string(port)));
  // An empty proxy text is answered as "no proxy", whatever port holds.
  return EndCodeOf(AnswerQuietly(
      QuietPrompt::ConnectionSettings,
      useProxy ? "proxy " + proxyText + ":" + std::to_string(port) : "no proxy"));
}

bool ConnectionDialog::OnCommand(int id, int code, HWND control) {
  switch (id) {
    case IDC_USE_PROXY:
      if (code == BN_CLICKED) OnUseProxyClicked();
      // Returning true for every notification code keeps the base class from seeing any of them.
      return true;
    case IDC_PROXY_HOST:
      if (code == EN_CHANGE) OnProxyHostChanged();
      return true;
    case IDC_PROXY_PORT:
      if (code == EN_CHANGE) OnProxyPortChanged();
      return true;
    case IDC_HELP_BUTTON:
      OnHelpButton();
      return true;
    case IDOK:
      // A disabled OK button can still be reached with Enter in an edit.
      if (!IsItemEnabled(IDOK)) return true;
      return win32::Dialog::OnCommand(id, code, control);
    default:
      return win32::Dialog::OnCommand(id, code, control);
  }
}

void ConnectionDialog::OnUseProxyClicked() {
  useProxy = IsChecked(IDC_USE_PROXY);
  EnableProxyFields(useProxy);
  if (useProxy) FocusItem(IDC_PROXY_HOST);
  RefreshOkButton();
}

void ConnectionDialog::OnProxyHostChanged() {
  // This tests the live edit text; proxyText itself changes only through UpdateData, for example
  // on a port change or OK.
  proxyInvalid = !IsUsableProxyText(ItemText(IDC_PROXY_HOST));
  RefreshOkButton();
}

void ConnectionDialog::OnProxyPortChanged() {
  // This pulls the host text into proxyText as well as the port into `port`.
  UpdateData(true);
  RefreshOkButton();
}

void ConnectionDialog::OnHelpButton() { win32::ShowHelpContents(Handle()); }

void ConnectionDialog::EnableProxyFields(bool enable) {
  for (int id : {IDC_PROXY_HOST_LABEL, IDC_PROXY_PORT_LABEL, IDC_PROXY_HOST, IDC_PROXY_PORT})
    EnableItem(id, enable);
}

// Without a proxy OK is always possible; with one, only for a usable proxy
// text and port.
void ConnectionDialog::RefreshOkButton() {
  // This reads the check box itself rather than useProxy, and the port's edit text rather than
  // `port`.
  bool ok = !IsChecked(IDC_USE_PROXY) ||
            (!proxyInvalid && IsUsablePortText(ItemText(IDC_PROXY_PORT)));
  EnableItem(IDOK, ok);
}

LRESULT ConnectionDialog::OnItemMessage(int id, HWND, UINT message, WPARAM wParam, LPARAM lParam,
                                        bool& handled) {
  LRESULT result = 0;
  // TakeEnterKey returns true only on the Enter key-down. For WM_GETDLGCODE it only sets `result`,
  // and that result is returned so that the dialog manager sends Enter to the button.
  if (id == IDC_HELP_BUTTON && TakeEnterKey(message, wParam, lParam, handled, result))
    OnHelpButton();
  return result;
}

}  // namespace dialogs
