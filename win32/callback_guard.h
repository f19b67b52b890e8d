#pragma once
// The edge of every Win32 callback (dialog and window procedures, thread
// starts, enumeration callbacks, hooks). An exception that reached the system
// would unwind through frames that know nothing of C++ and end the process,
// or worse, leave a lock held; so each edge catches everything and reports it
// here, then gives the system a neutral answer.
#include <exception>
#include <string>
#include <utility>

namespace win32 {

// Receives the reports: where is the callback's name ("dialog 153",
// "worker thread"), what the exception's own text (or "unknown exception").
// Called on the thread that caught it; must not throw.
using FailureReporter = void (*)(const char* where, const char* what);

// Puts a reporter in place; returns the previous one. Null restores the
// default, which writes the report to the debugger output.
FailureReporter SetFailureReporter(FailureReporter reporter) noexcept;

// Reports the exception being handled; only inside a catch block.
void ReportCurrentException(const char* where) noexcept;

// Runs body(); when it throws, reports and returns fallback instead.
template <typename Result, typename Body>
Result CallGuarded(const char* where, Result fallback, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    ReportCurrentException(where);
    return fallback;
  }
}

// The same for a body without a result; true when it ran to its end.
template <typename Body>
bool RunGuarded(const char* where, Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
    return true;
  } catch (...) {
    ReportCurrentException(where);
    return false;
  }
}

}  // namespace win32
