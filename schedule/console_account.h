#pragma once
// Whether the schedule is being set up for someone else than the person at
// the computer. With over-the-shoulder elevation (a standard user types an
// administrator's password) the elevated client's account is the helper
// administrator's, and a task for that account never updates the computer
// its everyday user works on. Pure: the accounts are read by the caller.
#include <optional>
#include <string>

namespace schedule {

struct Account {
  std::string sid;   // "S-1-5-21-..."
  std::string name;  // "DOMAIN\user" as the system names it; may be empty
};

// The words to show, from `format` (string 1100: "%1" the account the
// schedule is set up for, "%2" the account at the console), when the two
// accounts differ; empty when they are the same or either is unknown.
std::string OtherAccountNotice(const std::optional<Account>& scheduled,
                               const std::optional<Account>& console, const std::string& format);

// `format` with every "%1" and "%2" replaced; other text is kept as it is.
std::string FillPlaces(const std::string& format, const std::string& first,
                       const std::string& second);

}  // namespace schedule
