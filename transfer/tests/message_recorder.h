#pragma once
// A message-only window standing in for the progress dialog: it keeps the
// status texts sent to it and the progress amounts posted to it.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "transfer/progress_messages.h"

class MessageRecorder {
 public:
  MessageRecorder() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = &MessageRecorder::Procedure;
    windowClass.hInstance = ::GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "QvMessageRecorder";
    ::RegisterClassA(&windowClass);  // fails harmlessly when already registered
    window_ = ::CreateWindowExA(0, "QvMessageRecorder", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                windowClass.hInstance, this);
  }
  ~MessageRecorder() { ::DestroyWindow(window_); }
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;

  HWND Window() const { return window_; }

  // Handles what was posted to the window so far.
  void Pump() {
    MSG message;
    while (::PeekMessageA(&message, window_, 0, 0, PM_REMOVE)) ::DispatchMessageA(&message);
  }

  std::vector<std::string> statusTexts;
  std::vector<WPARAM> statusKinds;
  std::vector<uint64_t> progressAmounts;  // advances only
  int otherProgress = 0;                  // progress messages of another step kind

  uint64_t ProgressTotal() const {
    uint64_t sum = 0;
    for (auto amount : progressAmounts) sum += amount;
    return sum;
  }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
      ::SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<MessageRecorder*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self && message == transfer::WMU_STATUS_TEXT) {
      self->statusKinds.push_back(wParam);
      self->statusTexts.push_back(lParam ? reinterpret_cast<const char*>(lParam) : "");
      return 0;
    }
    if (self && message == transfer::WMU_PROGRESS) {
      if (lParam == transfer::kStepAdvance)
        self->progressAmounts.push_back(wParam);
      else
        ++self->otherProgress;
      return 0;
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
  }

  HWND window_ = nullptr;
};
