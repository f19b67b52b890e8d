/*
 * Keeps the one process-wide failure reporter in an atomic function pointer and turns the
 * exception being handled into the where/what pair it receives.
 */
#include "win32/callback_guard.h"

#include <windows.h>

#include <atomic>

namespace win32 {
namespace {

void ReportToDebugger(const char* where, const char* what) {
  std::string line = std::string(where) + ": " + what + "\n";
  ::OutputDebugStringA(line.c_str());
}

// Atomic, so one thread can swap the reporter while another loads it to report.
std::atomic<FailureReporter> reporter{&ReportToDebugger};

}  // namespace

FailureReporter SetFailureReporter(FailureReporter next) noexcept {
  // Null becomes the default, so the load in ReportCurrentException never calls a null pointer.
  return reporter.exchange(next ? next : &ReportToDebugger);
}

void ReportCurrentException(const char* where) noexcept {
  const char* what = "unknown exception";
  std::string text;
  // Rethrowing is the only way to reach the exception's type; with none current, what stays
  // "unknown exception".
  try {
    if (std::exception_ptr current = std::current_exception()) std::rethrow_exception(current);
  } catch (const std::exception& e) {
    try {
      // Copying can throw; text lives to the end of the function so that what stays valid for the
      // reporter.
      text = e.what();
      what = text.c_str();
    } catch (...) {
      what = "exception (its text could not be copied)";
    }
  } catch (...) {
  }
  try {
    reporter.load()(where ? where : "callback", what);
  } catch (...) {
    // A reporter that throws has nowhere left to report to.
  }
}

}  // namespace win32
