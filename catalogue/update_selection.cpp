/*
 * Decides which component files to fetch by comparing server and local catalogue entries, then
 * writes the merged catalogue and the copy log. CompareCatalogueEntry decides one key by looking
 * it up in each file. SelectComponents reads each catalogue once into a CatalogueIndex and lets
 * PlanSelection decide every key of the group's directories. ListComponentFiles only lists the
 * keys. AppendOtherSetSections adds the directories of the map's other sets. Every write goes
 * through Append, so a caller's AppendCheck sees each line.
 */
#include "catalogue/update_selection.h"

#include <cstdio>
#include <optional>
#include <set>
#include <vector>

#include "catalogue/catalogue_index.h"
#include "catalogue/catalogue_reader.h"
#include "catalogue/catalogue_lines.h"
#include "catalogue/catalogue_text.h"
#include "catalogue/catalogue_writer.h"
#include "catalogue/directory_map.h"
#include "catalogue/entry_decision.h"
#include "catalogue/selection_plan.h"
#include "win32/files.h"
#include "win32/code_page_text.h"

namespace catalogue {

namespace {

// Through the caller's check when it keeps one.
void Append(AppendCheck* check, const std::string& fileName, const std::string& text) {
  // Without a check, the result of AppendCatalogueLine is dropped here, so the caller cannot learn
  // whether the line was written.
  if (check)
    check->Append(fileName, text);
  else
    AppendCatalogueLine(fileName, text);
}

// The group's directories that lie in `setFolder` (all of them without
// one); the others reported when `report` is given.
void KeepDirectoriesOfSet(TextList& directories, const std::string& setFolder,
                          const UnsafePathReport& report) {
  // An empty set folder leaves the list untouched and reports nothing.
  if (setFolder.empty()) return;
  TextList kept;
  // Keeps the accepted directories in their original order; rejected ones are left to
  // AcceptSetDirectory to report.
  for (const std::string& directory : directories)
    if (AcceptSetDirectory(directory, setFolder, report)) kept.push_back(directory);
  directories = std::move(kept);
}

}  // namespace

bool CompareCatalogueEntry(const std::string& serverCatalogue, const std::string& localCatalogue,
                           const std::string& section, const std::string& key,
                           int64_t& runningTotal, const std::string& copyLogFile,
                           const std::string& mergedCatalogueFile, AppendCheck* check) {
  // The existence test is separate from the lookup, so DecideEntry can tell a missing local
  // catalogue from a key the local catalogue lacks.
  const bool localExists = win32::PathExists(localCatalogue);
  auto serverValue = GetCatalogueValue(section, key, serverCatalogue);
  std::optional<std::string> localValue;
  if (localExists) localValue = GetCatalogueValue(section, key, localCatalogue);

  // The views point into serverValue and localValue, which live until this function returns, so
  // the decision is made while they are valid.
  std::optional<std::string_view> serverView, localView;
  if (serverValue) serverView = *serverValue;
  if (localValue) localView = *localValue;
  EntryDecision decision = DecideEntry(key, serverView, localExists, localView);
  if (decision.selected) {
    // Only a selected key adds its size to the total.
    runningTotal = AddToTotal(runningTotal, decision.size);
    Append(check, copyLogFile, decision.copyLine);
  }
  // The merged line is written whether or not the key was selected; an empty line means there is
  // nothing to write.
  if (!decision.mergedLine.empty()) Append(check, mergedCatalogueFile, decision.mergedLine);
  return decision.selected;
}

bool SelectComponents(const env::RunEnvironment& environment,
                      const std::string& mergedCatalogueFile, TextList& selected,
                      const std::string& group, int64_t& runningTotal,
                      const UnsafePathReport& report, const KeySet& forced,
                      AppendCheck* check, const std::string& setFolder) {
  const std::string workFolder = environment.WorkFolder();
  TextList directories;
  // A missing group returns false before any file is read or written.
  if (!ReadDirectoryList(group, workFolder + "directories.ini", environment.Language(),
                         directories))
    return false;
  // Filtering comes before the catalogues are read, so skipped directories never reach
  // PlanSelection.
  KeepDirectoriesOfSet(directories, setFolder, report);

  // Each catalogue is read once; the decisions are the same as with a
  // lookup in the files for every key.
  const CatalogueIndex server = CatalogueIndex::FromFile(workFolder + "versions.ini");
  const std::string localCatalogue = environment.InstallFolder() + "versions.ini";
  std::optional<CatalogueIndex> local;
  // Without a local catalogue, PlanSelection receives a null index.
  if (win32::PathExists(localCatalogue)) local = CatalogueIndex::FromFile(localCatalogue);

  // PlanSelection appends to `selected` and updates `runningTotal`; the text it returns is written
  // here as one append per file.
  SelectionOutput out = PlanSelection(server, local ? &*local : nullptr, directories, selected,
                                      runningTotal, report, forced);
  // The merged catalogue is written before the copy log, and an empty text causes no write at all.
  if (!out.mergedText.empty()) Append(check, mergedCatalogueFile, out.mergedText);
  if (!out.copyLogText.empty()) Append(check, environment.CopyLogFile(), out.copyLogText);
  return out.anySelected;
}

void ListComponentFiles(const std::string& folder, TextList& list, const std::string& group,
                        const std::string& language, const UnsafePathReport& report,
                        const std::string& setFolder) {
  TextList directories;
  // A missing group leaves `list` as it was.
  if (!ReadDirectoryList(group, folder + "directories.ini", language, directories)) return;
  KeepDirectoriesOfSet(directories, setFolder, report);
  const CatalogueIndex index = CatalogueIndex::FromFile(folder + "versions.ini");
  AppendDirectoryKeys(index, directories, list, report);
}

bool AppendOtherSetSections(const env::RunEnvironment& environment,
                            const std::string& mergedCatalogueFile, const std::string& group,
                            const std::string& sourceCatalogue, const UnsafePathReport& report,
                            const std::string& setFolder, const std::string& listingCatalogue,
                            const LineOfInstalledFile& installedLine) {
  const std::string mapFile = environment.WorkFolder() + "directories.ini";
  std::string mapText;
  // The map is read as raw bytes. If the file cannot be opened, mapText stays empty, no set names
  // are found, `text` stays empty and the function returns true without writing.
  if (std::FILE* file = std::fopen(mapFile.c_str(), "rb")) {
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) mapText.append(buffer, got);
    std::fclose(file);
  }
  const CatalogueIndex map = CatalogueIndex::FromText(mapText);
  const CatalogueIndex source = CatalogueIndex::FromFile(sourceCatalogue);
  std::optional<CatalogueIndex> listing;
  if (!listingCatalogue.empty()) listing = CatalogueIndex::FromFile(listingCatalogue);

  // Written already: the Root section and the group's directories.
  std::set<std::string> written{win32::ToUpper("Root")};
  TextList groupDirectories;
  ReadDirectoryList(group, mapFile, environment.Language(), groupDirectories);
  // An empty report keeps the group's skipped directories from being reported a second time.
  // Because they are not added to `written`, another set may still write them.
  KeepDirectoriesOfSet(groupDirectories, setFolder, {});  // reported by the selection
  for (const std::string& directory : groupDirectories) written.insert(win32::ToUpper(directory));

  std::vector<std::string> setNames;
  std::set<std::string> seenSets;
  // Set names are kept in order of first appearance; a later header differing only in case is
  // dropped and the first spelling kept.
  for (const std::string& line : SplitCatalogueLines(mapText))
    if (auto name = HeaderName(line))
      if (seenSets.insert(win32::ToUpper(std::string(*name))).second)
        setNames.emplace_back(*name);

  std::string text;
  for (const std::string& set : setNames) {
    // The group itself was written by the selection, so it is skipped case-insensitively.
    if (win32::ToUpper(set) == win32::ToUpper(group)) continue;
    std::vector<std::string_view> setLines;
    if (!map.SectionLines(set, setLines)) continue;
    TextList directories;
    for (std::string_view line : setLines)
      ExpandDirectoryLine(std::string(line), environment.Language(), environment.GetOsKind(),
                          directories);
    for (const std::string& directory : directories) {
      // A directory is marked as written before the safety check, so an unsafe one is also tried
      // only once across all sets.
      if (directory.empty() || !written.insert(win32::ToUpper(directory)).second) continue;
      if (!AcceptPath(directory, report)) continue;
      std::vector<std::string_view> lines;
      if (source.SectionLines(directory, lines)) {
        text += SectionHeaderLine(directory);
        // Copies only keyed lines, dropping headers and lines without a key, and ends each with a
        // newline.
        for (std::string_view line : lines)
          if (!line.empty() && line.front() != '[' && !KeyOf(line).empty())
            text += std::string(line) + "\n";
        continue;
      }
      // The listing is used only when both a listing catalogue and a callback are given and the
      // listing has the section.
      if (!listing || !installedLine || !listing->SectionLines(directory, lines)) continue;
      // A set added after the installation was made: its files are whatever
      // lies there, described as they are; the keys with nothing there are
      // left out, so that nothing looks for them.
      std::string kept;
      for (std::string_view line : lines) {
        if (line.empty() || line.front() == '[') continue;
        const std::string key(KeyOf(line));
        if (key.empty() || !AcceptKey(key, directory, report)) continue;
        // A key is kept only when the callback returns a value for it, and it is written with that
        // value.
        if (auto value = installedLine(key, ValueOf(line))) kept += key + "=" + *value + "\n";
      }
      // Nothing there: no section, and a later run looks at the set afresh.
      if (!kept.empty()) text += SectionHeaderLine(directory) + kept;
    }
  }
  // Nothing to add returns true without touching the file; otherwise everything is appended in one
  // write.
  return text.empty() || AppendCatalogueLine(mergedCatalogueFile, text);
}

}  // namespace catalogue
