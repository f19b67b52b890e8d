/*
 * Compares dotted version texts part by part as numbers, and decides from version and file time
 * whether a server catalogue entry supersedes the local one.
 */
#include "catalogue/version_rule.h"

#include <cstdint>
#include <vector>

namespace catalogue {

namespace {

std::vector<int64_t> VersionNumbers(std::string_view version) {
  std::vector<int64_t> numbers;
  size_t at = 0;
  for (;;) {
    size_t dot = version.find('.', at);
    // Every dot-separated part gives one number, even an empty one, so "1..0" has three parts.
    numbers.push_back(LeadingNumber(version.substr(at, dot == std::string_view::npos ? std::string_view::npos : dot - at)));
    if (dot == std::string_view::npos) break;
    at = dot + 1;
  }
  return numbers;
}

}  // namespace

int CompareVersionNumbers(std::string_view a, std::string_view b) {
  auto left = VersionNumbers(a);
  auto right = VersionNumbers(b);
  size_t count = left.size() > right.size() ? left.size() : right.size();
  for (size_t i = 0; i < count; ++i) {
    int64_t x = i < left.size() ? left[i] : 0;
    int64_t y = i < right.size() ? right[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

bool ServerEntryIsNewer(const CatalogueEntry& server, const CatalogueEntry& local) {
  // Only an upper-case 'N' marks the server entry as unversioned; such an entry wins only on equal
  // text and a later time.
  const bool unversioned = !server.Version().empty() && server.Version().front() == 'N';
  if (!unversioned && CompareVersionNumbers(server.Version(), local.Version()) > 0) return true;
  return server.Version() == local.Version() && server.FileTime() > local.FileTime();
}

}  // namespace catalogue
