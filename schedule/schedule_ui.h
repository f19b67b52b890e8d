#pragma once
// The dialogs the schedule step shows, behind one interface: the real ones
// (MakeDialogUi) or a script in tests of the step's decisions.
#include <windows.h>

#include <memory>
#include <string>

namespace schedule {

// What the schedule dialog gives back on OK.
struct ScheduleChoice {
  int frequency = -1;  // 0 weekly, 1 every four weeks, 2 every twelve weeks
  int day = -1;        // 0 Sunday .. 6 Saturday
  int hour = 0, minute = 0, second = 0;
  std::string folder;  // the installation folder
};

class ScheduleUi {
 public:
  virtual ~ScheduleUi() = default;
  // The first start without an installation: IDOK (1) set up a schedule
  // first, IDCANCEL (2) update now.
  virtual INT_PTR AskFirstRun() = 0;
  // The schedule settings; the choice is filled on IDOK.
  virtual INT_PTR AskSchedule(bool folderLocked, ScheduleChoice& choice) = 0;
  // The choice at a scheduled start (0 update now, 1 not now, 2 switch off,
  // 3 change); IDCANCEL when the user stops.
  virtual INT_PTR AskScheduledRun(bool installMode, int& choice) = 0;
  // The account the work item runs under.
  virtual INT_PTR AskAccount(std::string& userName, std::string& password) = 0;
  // A yes/no question (the confirm prompt).
  virtual INT_PTR Confirm(const std::string& text, const std::string& title) = 0;
  // A message the user reads and closes with OK.
  virtual void Inform(const std::string& text, const std::string& title) = 0;
};

// The client's own dialogs. The schedule dialog refuses an installation
// folder that fails the installation folder check, and logs the refusal
// into `logFile`.
std::unique_ptr<ScheduleUi> MakeDialogUi(const std::string& logFile = {});

}  // namespace schedule
