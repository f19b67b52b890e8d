#pragma once
// The decision for one key of the selection and the lines it leaves in the
// merged catalogue (tempvers.ini) and the copy list (webcopy.log).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace catalogue {

struct EntryDecision {
  bool selected = false;
  std::string mergedLine;  // "%s=%s\n" for tempvers.ini, or empty when nothing is written
  std::string copyLine;    // "%s\n" for webcopy.log when selected
  int64_t size = 0;        // added to the running total when selected
};

// `serverValue`: the key's value in the server catalogue; `localValue`: its
// value in the local catalogue when that file exists (`localCatalogueExists`).
// `forced`: selected whatever the versions say, as long as the server holds
// the key (an installed copy that could not be used).
//
// A key that the server catalogue does not hold is never selected: there is
// no size to count and no CRC to check a download against. The local line,
// when there is one, is carried into the merged catalogue so that the record
// of what is installed is not lost; otherwise nothing is written.
EntryDecision DecideEntry(std::string_view key, const std::optional<std::string_view>& serverValue,
                          bool localCatalogueExists,
                          const std::optional<std::string_view>& localValue,
                          bool forced = false);

// The line formats of the catalogue files.
std::string SectionHeaderLine(std::string_view section);                  // "[%s]\n"
std::string KeyValueLine(std::string_view key, std::string_view value);   // "%s=%s\n"
std::string KeyLine(std::string_view key);                                // "%s\n"

// Adds to a running total, held at the ends of the 64-bit range.
int64_t AddToTotal(int64_t total, int64_t size);

}  // namespace catalogue
