#pragma once
// An owner-drawn push button that shows pictures instead of a caption. The
// caption names the pictures: caption + "U" (up), "D" (down), "F" (focused)
// and "X" (disabled), bitmaps of the current resource module. The dialog
// passes its WM_DRAWITEM for the button to Draw.
#include <windows.h>

#include "win32/handles.h"

namespace launcher {

class PictureButton {
 public:
  // Loads the pictures named by the button's caption and sizes the button to
  // the up picture. False when the button or its up picture is missing; the
  // button then draws as a plain push button with its caption.
  bool Attach(HWND dialog, int id);
  void Draw(const DRAWITEMSTRUCT& item) const;

  HWND Handle() const { return button_; }
  // The picture Draw uses for the item state (up when the state's own is missing).
  HBITMAP PictureFor(UINT itemState) const;

 private:
  HWND button_ = nullptr;
  win32::GdiObject up_, down_, focused_, disabled_;
};

}  // namespace launcher
