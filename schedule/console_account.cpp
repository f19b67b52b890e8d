#include "schedule/console_account.h"

namespace schedule {

namespace {

// A SID text compares without regard to case ("s-1-5-18" is S-1-5-18).
bool SameSid(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
    char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

std::string Shown(const Account& account) {
  return account.name.empty() ? account.sid : account.name;
}

}  // namespace

std::string FillPlaces(const std::string& format, const std::string& first,
                       const std::string& second) {
  std::string text;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == '1' || format[i + 1] == '2')) {
      text += format[i + 1] == '1' ? first : second;
      ++i;
    } else {
      text += format[i];
    }
  }
  return text;
}

std::string OtherAccountNotice(const std::optional<Account>& scheduled,
                               const std::optional<Account>& console, const std::string& format) {
  // Nobody at the console (a service start, a remote session), or an
  // account that cannot be named: nothing to compare, nothing to say.
  if (!scheduled || !console || scheduled->sid.empty() || console->sid.empty()) return {};
  if (SameSid(scheduled->sid, console->sid)) return {};
  return FillPlaces(format, Shown(*scheduled), Shown(*console));
}

}  // namespace schedule
