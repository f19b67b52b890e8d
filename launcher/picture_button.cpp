/*
 * Loads up to four bitmaps per owner-drawn button from the resource module, named by its caption
 * plus one letter, and copies the one that matches the draw state onto the button. Until Attach
 * has loaded an up picture, Draw falls back to a framed push button with the caption drawn centred
 * and a focus rectangle inset by three pixels.
 */
#include "launcher/picture_button.h"

#include <string>

#include "win32/dialog.h"
#include "win32/resources.h"

namespace launcher {
namespace {

HBITMAP LoadPicture(const std::string& name) {
  return static_cast<HBITMAP>(
      ::LoadImageA(win32::ResourceModule(), name.c_str(), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
}

void DrawPlainButton(const DRAWITEMSTRUCT& item) {
  RECT area = item.rcItem;
  UINT state = DFCS_BUTTONPUSH;
  if (item.itemState & ODS_SELECTED) state |= DFCS_PUSHED;
  if (item.itemState & ODS_DISABLED) state |= DFCS_INACTIVE;
  ::DrawFrameControl(item.hDC, &area, DFC_BUTTON, state);
  const std::string caption = win32::WindowText(item.hwndItem);
  ::SetBkMode(item.hDC, TRANSPARENT);
  ::DrawTextA(item.hDC, caption.c_str(), -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (item.itemState & ODS_FOCUS) {
    ::InflateRect(&area, -3, -3);
    ::DrawFocusRect(item.hDC, &area);
  }
}

}  // namespace

bool PictureButton::Attach(HWND dialog, int id) {
  button_ = ::GetDlgItem(dialog, id);
  if (!button_) return false;
  const std::string name = win32::WindowText(button_);
  // For example, a caption "SETUP" loads SETUPU, SETUPD, SETUPF and SETUPX. Any of the last three
  // may be missing.
  up_.reset(LoadPicture(name + "U"));
  down_.reset(LoadPicture(name + "D"));
  focused_.reset(LoadPicture(name + "F"));
  disabled_.reset(LoadPicture(name + "X"));
  if (!up_) return false;
  // The pictures are drawn at their own size, so the button takes it.
  BITMAP size{};
  ::GetObjectA(up_.get(), sizeof size, &size);
  ::SetWindowPos(button_, nullptr, 0, 0, size.bmWidth, size.bmHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

HBITMAP PictureButton::PictureFor(UINT itemState) const {
  HGDIOBJ picture = up_.get();
  // Disabled wins over pressed, and pressed over focused, so a pressed button that has focus shows
  // its down picture.
  if ((itemState & ODS_DISABLED) && disabled_)
    picture = disabled_.get();
  else if ((itemState & ODS_SELECTED) && down_)
    picture = down_.get();
  else if ((itemState & ODS_FOCUS) && focused_)
    picture = focused_.get();
  return static_cast<HBITMAP>(picture);
}

void PictureButton::Draw(const DRAWITEMSTRUCT& item) const {
  HBITMAP picture = PictureFor(item.itemState);
  // PictureFor falls back to up_, so null here means there is no up picture at all.
  if (!picture) {
    DrawPlainButton(item);
    return;
  }
  win32::MemoryDc memory(::CreateCompatibleDC(item.hDC));
  // Without a memory DC, nothing is drawn for this paint.
  if (!memory) return;
  HGDIOBJ previous = ::SelectObject(memory.get(), picture);
  ::BitBlt(item.hDC, item.rcItem.left, item.rcItem.top, item.rcItem.right - item.rcItem.left,
           item.rcItem.bottom - item.rcItem.top, memory.get(), 0, 0, SRCCOPY);
  ::SelectObject(memory.get(), previous);
}

}  // namespace launcher
