#pragma once
// A payload that travels with a posted message (as its lParam) has exactly
// one owner at every moment:
//   - the poster, until PostPayload has queued the message; when posting
//     fails (the window is gone, its queue is full) PostPayload frees it;
//   - then the table in posted_payload.cpp, until the window's handler takes
//     it with TakePayload;
//   - when the window is destroyed before it handled the message (the system
//     drops the queued message), DiscardPayloads frees what is left for it.
//     The dialog layer calls it at WM_NCDESTROY; any other window that
//     receives payloads calls it there too.
// A handler only ever gets a payload that was posted to its own window and
// not yet taken: a stray or repeated lParam gives null.
#include <windows.h>

#include <cstddef>
#include <memory>

namespace win32 {

namespace payload_detail {
struct Holder {
  virtual ~Holder() = default;
  const void* address = nullptr;
};
template <typename T>
struct TypedHolder : Holder {
  explicit TypedHolder(std::unique_ptr<T> p) : value(std::move(p)) { address = value.get(); }
  std::unique_ptr<T> value;
};
bool PostHeld(HWND window, UINT message, WPARAM wParam, std::unique_ptr<Holder> holder);
std::unique_ptr<Holder> TakeHeld(HWND window, LPARAM lParam);
}  // namespace payload_detail

// Posts `message` with the payload's address as lParam. False when the
// message could not be posted; the payload is then already freed.
template <typename T>
bool PostPayload(HWND window, UINT message, WPARAM wParam, std::unique_ptr<T> payload) {
  if (!payload) return ::PostMessageA(window, message, wParam, 0) != FALSE;
  auto holder = std::make_unique<payload_detail::TypedHolder<T>>(std::move(payload));
  return payload_detail::PostHeld(window, message, wParam, std::move(holder));
}

// In the handler: the payload posted to `window` under this lParam, now
// owned by the caller; null when there is none (or it is of another type).
template <typename T>
std::unique_ptr<T> TakePayload(HWND window, LPARAM lParam) {
  std::unique_ptr<payload_detail::Holder> holder = payload_detail::TakeHeld(window, lParam);
  auto* typed = dynamic_cast<payload_detail::TypedHolder<T>*>(holder.get());
  return typed ? std::move(typed->value) : nullptr;
}

// Frees every payload still waiting for the window.
void DiscardPayloads(HWND window) noexcept;

// Payloads posted to the window and not yet taken or discarded.
size_t PendingPayloads(HWND window);

}  // namespace win32
