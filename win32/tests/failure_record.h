/*
 * Installs a static reporter on construction that appends each (where, what) pair to a vector
 * shared by the whole process. On destruction it puts back the reporter that SetFailureReporter
 * returned. Every access to the vector takes the same mutex, and Taken returns a copy made under
 * it.
 */
#pragma once
// Collects what the callback guards report, for the duration of one test.
#include <mutex>
#include <string>
#include <vector>

#include "win32/callback_guard.h"

namespace guard_testing {

struct Report {
  std::string where;
  std::string what;
};

inline std::mutex& ReportLock() {
  static std::mutex lock;
  return lock;
}
inline std::vector<Report>& Reports() {
  static std::vector<Report> reports;
  return reports;
}

class FailureRecord {
 public:
  FailureRecord() {
    std::lock_guard<std::mutex> hold(ReportLock());
    Reports().clear();
    previous_ = win32::SetFailureReporter(&Record);
  }
  ~FailureRecord() { win32::SetFailureReporter(previous_); }
  // Not copyable, so the earlier reporter is put back only once.
  FailureRecord(const FailureRecord&) = delete;
  FailureRecord& operator=(const FailureRecord&) = delete;

  std::vector<Report> Taken() const {
    std::lock_guard<std::mutex> hold(ReportLock());
    return Reports();
  }

 private:
  static void Record(const char* where, const char* what) {
    std::lock_guard<std::mutex> hold(ReportLock());
    Reports().push_back({where, what});
  }
  win32::FailureReporter previous_;
};

}  // namespace guard_testing
