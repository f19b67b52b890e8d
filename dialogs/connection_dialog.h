#pragma once
// Proxy settings before connecting to the update server (template 1016).
#include <windows.h>

#include <string>

#include "resources/ids.h"
#include "win32/dialog.h"

namespace dialogs {

class ConnectionDialog : public win32::Dialog {
 public:
  static constexpr UINT kTemplate = IDD_CONNECTION;
  explicit ConnectionDialog(HWND owner = nullptr);

  // Set before showing (a non-empty proxy text checks "use a proxy"); read
  // afterwards. OK is possible with the box checked only for a usable proxy
  // text and a port 1..65535.
  std::string proxyText;
  int port = 0;
  bool useProxy = false;
  bool proxyInvalid = false;

 protected:
  void DoDataExchange(win32::DataExchange& exchange) override;
  BOOL OnInitDialog() override;
  bool OnCommand(int id, int code, HWND control) override;
  // The stored settings as they stand: a proxy when one is stored and usable;
  // a stored one that is not usable has no answer (OK would be disabled).
  INT_PTR AnswerWithoutWindow() override;
  LRESULT OnItemMessage(int id, HWND item, UINT message, WPARAM wParam, LPARAM lParam,
                        bool& handled) override;

 private:
  void OnUseProxyClicked();
  void OnProxyHostChanged();
  void OnProxyPortChanged();
  void OnHelpButton();
  void EnableProxyFields(bool enable);
  void RefreshOkButton();
};

}  // namespace dialogs
