// Imports the subclass helpers of the common controls by name.
#include <windows.h>
#include <commctrl.h>

namespace {
LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                           DWORD_PTR) {
  return ::DefSubclassProc(window, message, wParam, lParam);
}
}  // namespace

int main() {
  return ::SetWindowSubclass(nullptr, &Procedure, 1, 0) ? 1 : 0;
}
