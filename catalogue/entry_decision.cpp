/*
 * Decides per key whether the server's copy is taken, and formats the lines that decision leaves
 * in the merged catalogue and the copy list. AddToTotal sums the selected sizes without wrapping.
 */
#include "catalogue/entry_decision.h"

#include <limits>

#include "catalogue/catalogue_entry.h"
#include "catalogue/version_rule.h"

namespace catalogue {

std::string SectionHeaderLine(std::string_view section) {
  std::string line = "[";
  line.append(section);
  line.append("]\n");
  return line;
}

std::string KeyValueLine(std::string_view key, std::string_view value) {
  std::string line(key);
  line.push_back('=');
  line.append(value);
  line.push_back('\n');
  return line;
}

std::string KeyLine(std::string_view key) {
  std::string line(key);
  line.push_back('\n');
  return line;
}

int64_t AddToTotal(int64_t total, int64_t size) {
  int64_t sum;
  // The builtin reports overflow instead of wrapping. The sum then sticks at the end the addend
  // pushes toward, so max plus 1 stays max.
  if (!__builtin_add_overflow(total, size, &sum)) return sum;
  return size > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

EntryDecision DecideEntry(std::string_view key, const std::optional<std::string_view>& serverValue,
                          bool localCatalogueExists,
                          const std::optional<std::string_view>& localValue, bool forced) {
  EntryDecision decision;
  if (!serverValue) {
    if (localCatalogueExists && localValue) decision.mergedLine = KeyValueLine(key, *localValue);
    return decision;
  }
  CatalogueEntry server(*serverValue);
  // Short-circuited: the local entry is parsed and compared only when nothing else already selects
  // the key.
  bool selected = forced || !localCatalogueExists || !localValue ||
                  ServerEntryIsNewer(server, CatalogueEntry(*localValue));
  if (!selected) {
    // Keeping the local line preserves the installed record. The copy line stays empty and the
    // size 0.
    decision.mergedLine = KeyValueLine(key, *localValue);
    return decision;
  }
  decision.selected = true;
  decision.size = server.Size();
  decision.copyLine = KeyLine(key);
  decision.mergedLine = KeyValueLine(key, *serverValue);
  return decision;
}

}  // namespace catalogue
