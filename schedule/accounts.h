#pragma once
// The account the client runs as and the account logged on at the
// computer's console, each with its SID.
#include <optional>
#include <string>

#include "schedule/console_account.h"

namespace schedule {

// The user of this process's token. Nothing when the token cannot be read.
std::optional<Account> ProcessAccount();

// The user of the session attached to the console (wtsapi32, loaded from
// the system folder). Nothing when nobody is logged on there, or the
// system cannot say.
std::optional<Account> ConsoleAccount();

}  // namespace schedule
