/*
 * Works out the selection on catalogue indexes in memory. PlanSelection takes each accepted
 * directory and each of its accepted server keys, looks the key up in the local index when there
 * is one, and lets DecideEntry give the merged line and, for a selected key, the copy-log line and
 * size. AppendDirectoryKeys gathers the accepted keys alone.
 */
#include "catalogue/selection_plan.h"

#include "catalogue/entry_decision.h"

namespace catalogue {

SelectionOutput PlanSelection(const CatalogueIndex& server, const CatalogueIndex* local,
                              const TextList& directories, TextList& selected,
                              int64_t& runningTotal, const UnsafePathReport& report,
                              const KeySet& forced) {
  SelectionOutput out;
  for (const auto& directory : directories) {
    if (!AcceptPath(directory, report)) continue;
    // The header goes out before any key, so a directory with no keys still gets its section.
    out.mergedText += SectionHeaderLine(directory);
    TextList keys;
    server.SectionKeys(directory, keys);
    for (const auto& key : keys) {
      if (!AcceptKey(key, directory, report)) continue;
      std::optional<std::string_view> localValue;
      // With no local catalogue the value stays empty, and the separate `local != nullptr`
      // argument tells DecideEntry that the catalogue itself is missing.
      if (local) localValue = local->Value(directory, key);
      EntryDecision decision =
          DecideEntry(key, server.Value(directory, key), local != nullptr, localValue,
                      forced.Contains(key));
      out.mergedText += decision.mergedLine;
      if (!decision.selected) continue;
      out.copyLogText += decision.copyLine;
      runningTotal = AddToTotal(runningTotal, decision.size);
      selected.push_back(key);
      out.anySelected = true;
    }
  }
  return out;
}

void AppendDirectoryKeys(const CatalogueIndex& index, const TextList& directories,
                         TextList& list, const UnsafePathReport& report) {
  for (const auto& directory : directories) {
    if (!AcceptPath(directory, report)) continue;
    TextList keys;
    index.SectionKeys(directory, keys);
    for (auto& key : keys)
      if (AcceptKey(key, directory, report)) list.push_back(std::move(key));
  }
}

}  // namespace catalogue
