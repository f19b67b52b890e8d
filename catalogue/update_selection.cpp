#include "catalogue/update_selection.h"

#include "catalogue/catalogue_index.h"
#include "catalogue/catalogue_reader.h"
#include "catalogue/catalogue_writer.h"
#include "catalogue/entry_decision.h"
#include "catalogue/selection_plan.h"
#include "win32/files.h"

namespace catalogue {

bool CompareCatalogueEntry(const std::string& serverCatalogue, const std::string& localCatalogue,
                           const std::string& section, const std::string& key,
                           int64_t& runningTotal, const std::string& copyLogFile,
                           const std::string& mergedCatalogueFile) {
  const bool localExists = win32::PathExists(localCatalogue);
  auto serverValue = GetCatalogueValue(section, key, serverCatalogue);
  std::optional<std::string> localValue;
  if (localExists) localValue = GetCatalogueValue(section, key, localCatalogue);

  std::optional<std::string_view> serverView, localView;
  if (serverValue) serverView = *serverValue;
  if (localValue) localView = *localValue;
  EntryDecision decision = DecideEntry(key, serverView, localExists, localView);
  if (decision.selected) {
    runningTotal = AddToTotal(runningTotal, decision.size);
    AppendCatalogueLine(copyLogFile, decision.copyLine);
  }
  if (!decision.mergedLine.empty()) AppendCatalogueLine(mergedCatalogueFile, decision.mergedLine);
  return decision.selected;
}

bool SelectComponents(const env::RunEnvironment& environment,
                      const std::string& mergedCatalogueFile, TextList& selected,
                      const std::string& group, int64_t& runningTotal,
                      const UnsafePathReport& report) {
  const std::string workFolder = environment.WorkFolder();
  TextList directories;
  if (!ReadDirectoryList(group, workFolder + "directories.ini", environment.Language(),
                         directories))
    return false;

  // Each catalogue is read once; the decisions are the same as with a
  // lookup in the files for every key.
  const CatalogueIndex server = CatalogueIndex::FromFile(workFolder + "versions.ini");
  const std::string localCatalogue = environment.InstallFolder() + "versions.ini";
  std::optional<CatalogueIndex> local;
  if (win32::PathExists(localCatalogue)) local = CatalogueIndex::FromFile(localCatalogue);

  SelectionOutput out = PlanSelection(server, local ? &*local : nullptr, directories, selected,
                                      runningTotal, report);
  if (!out.mergedText.empty()) AppendCatalogueLine(mergedCatalogueFile, out.mergedText);
  if (!out.copyLogText.empty()) AppendCatalogueLine(environment.CopyLogFile(), out.copyLogText);
  return out.anySelected;
}

void ListComponentFiles(const std::string& folder, TextList& list, const std::string& group,
                        const std::string& language, const UnsafePathReport& report) {
  TextList directories;
  if (!ReadDirectoryList(group, folder + "directories.ini", language, directories)) return;
  const CatalogueIndex index = CatalogueIndex::FromFile(folder + "versions.ini");
  AppendDirectoryKeys(index, directories, list, report);
}

}  // namespace catalogue
