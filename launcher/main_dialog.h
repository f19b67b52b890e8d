#pragma once
// The launcher's main dialog (template 1055): install from the disc (first
// picture button), update from the Internet (second picture button), the
// option to set up automatic updates, and help. The caller reads `choice`
// and `optionOn` after the modal call; its end code means nothing.
#include <windows.h>

#include "launcher/launch_plan.h"
#include "launcher/picture_button.h"
#include "resources/ids.h"
#include "win32/dialog.h"

namespace launcher {

class MainDialog : public win32::Dialog {
 public:
  static constexpr UINT kTemplate = IDD_LAUNCHER_MAIN;
  // System-menu command of the About item.
  static constexpr UINT kAboutCommand = 16;

  MainDialog();

  int choice = kChoiceInstall;  // Choice: 0 install, 1 update, 2 cancelled
  bool optionOn = false;

  DialogOutcome Outcome() const { return {choice, optionOn}; }

 protected:
  BOOL OnInitDialog() override;
  bool OnCommand(int id, int code, HWND control) override;
  void OnCancel() override;
  void OnHelpInfo(const HELPINFO& info) override;
  bool OnContextMenu(HWND window, POINT at) override;
  LRESULT OnItemMessage(int id, HWND item, UINT message, WPARAM wParam, LPARAM lParam,
                        bool& handled) override;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

 private:
  void OnInstall();
  void OnUpdate();
  void OnHelpButton();
  void OnAbout();
  void AddAboutItem();
  void SetIcons();
  void PaintMinimised();
  const PictureButton* ButtonFor(int id) const;

  PictureButton helpButton_, installButton_, updateButton_;
  HICON icon_ = nullptr;
};

}  // namespace launcher
