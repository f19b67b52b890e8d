#pragma once
// The choice of the component files to fetch: each key of the server's
// catalogue is compared with the local catalogue, and every decision leaves
// a line in the merged catalogue (tempvers.ini) and, for a selected file, in
// the copy list (webcopy.log).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/catalogue_writer.h"
#include "catalogue/safe_path.h"
#include "catalogue/selection_plan.h"
#include "catalogue/text_list.h"
#include "env/run_environment.h"

namespace catalogue {

// Compares one key; true when the server's entry is newer (or the local
// catalogue or its entry is missing). A selected key adds its server size to
// `runningTotal` and is written to `copyLogFile` ("%s\n") and with the
// server's value to `mergedCatalogueFile` ("%s=%s\n"); otherwise the local
// value is written there. A key the server catalogue does not hold is not
// selected (see DecideEntry). The running total is 64-bit: a download of
// more than 2 GB is counted, not wrapped. The lines go through `check` when
// given, for the caller to learn whether each reached its file.
bool CompareCatalogueEntry(const std::string& serverCatalogue, const std::string& localCatalogue,
                           const std::string& section, const std::string& key,
                           int64_t& runningTotal, const std::string& copyLogFile,
                           const std::string& mergedCatalogueFile, AppendCheck* check = nullptr);

// Compares every key of every directory of `group` in the server's directory
// map (workFolder + "directories.ini", "$(LANGUAGE)" replaced) between the
// server catalogue (workFolder + "versions.ini") and the local one
// (installFolder + "versions.ini"). Each directory's header goes to
// `mergedCatalogueFile`, followed by one line per key; selected keys go to
// the copy log of `environment` and the tail of `selected`. Unsafe
// directories and keys are skipped, reported, and leave no line. The keys of
// `forced` are selected whatever their versions (see PlanSelection). False
// when the group is missing (nothing is written) or nothing was selected.
// The lines go through `check` when given, as for CompareCatalogueEntry.
// With a `setFolder`, a directory of the group that is not that folder or
// below it (IsDirectoryOfSet) is skipped and reported as well.
bool SelectComponents(const env::RunEnvironment& environment,
                      const std::string& mergedCatalogueFile, TextList& selected,
                      const std::string& group, int64_t& runningTotal,
                      const UnsafePathReport& report = {}, const KeySet& forced = {},
                      AppendCheck* check = nullptr, const std::string& setFolder = {});

// Appends every key of every directory of `group` named by folder +
// "directories.ini" and folder + "versions.ini" ("$(LANGUAGE)" replaced), in
// directory order and, within each, in reverse file order. Unsafe directories
// and keys are skipped and reported, and with a `setFolder` the directories
// outside it, as in SelectComponents.
void ListComponentFiles(const std::string& folder, TextList& list, const std::string& group,
                        const std::string& language, const UnsafePathReport& report = {},
                        const std::string& setFolder = {});

// The selection writes only the sections of `group`; the new local
// catalogue must still describe what the other sets of the directory map
// name (the client's own folders, which the schedule set-up copies key by
// key). Appends to the merged catalogue, for every directory of every other
// set of the server's map (workFolder + "directories.ini", expanded for the
// language and system of `environment`, each once, none of `group`'s and
// not "Root"), its header and the lines of its section in
// `sourceCatalogue`. A directory that catalogue has no section for is left
// out. False when the merged catalogue could not be written. With a
// `setFolder`, the group's directories outside it count as not written (the
// selection skipped them): another set that names them still gets them.
//
// A directory `sourceCatalogue` has no section for (a set the installation
// never had: its catalogue is older than the set) is taken from
// `listingCatalogue`, the catalogue that lists it, when one is given: each
// safe key of the directory (AcceptKey) with the value `installedLine`
// gives for it and that key's listed value, or left out when it gives
// nothing (no such file there). A directory left without a key gets no
// header either.
using LineOfInstalledFile =
    std::function<std::optional<std::string>(const std::string& key, std::string_view listedValue)>;
bool AppendOtherSetSections(const env::RunEnvironment& environment,
                            const std::string& mergedCatalogueFile, const std::string& group,
                            const std::string& sourceCatalogue,
                            const UnsafePathReport& report = {},
                            const std::string& setFolder = {},
                            const std::string& listingCatalogue = {},
                            const LineOfInstalledFile& installedLine = {});

}  // namespace catalogue
