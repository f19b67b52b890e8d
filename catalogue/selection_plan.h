#pragma once
// The selection of newer component files, worked out on catalogues held in
// memory. The file operations of update_selection.h read each catalogue once,
// call these, and append the texts to the files.
#include <cstdint>
#include <string>

#include "catalogue/catalogue_index.h"
#include "catalogue/safe_path.h"
#include "catalogue/text_list.h"

namespace catalogue {

struct SelectionOutput {
  std::string mergedText;   // lines for tempvers.ini
  std::string copyLogText;  // lines for webcopy.log
  bool anySelected = false;
};

// For each directory in order: its header, then each of its server keys in
// reverse file order with the decision of DecideEntry. Selected keys are
// appended to `selected` and their sizes added to `runningTotal`. `local` is
// null when the local catalogue does not exist. An unsafe directory, or a key
// that is unsafe or outside its directory (AcceptKey), is
// reported and leaves no line at all.
SelectionOutput PlanSelection(const CatalogueIndex& server, const CatalogueIndex* local,
                              const TextList& directories, TextList& selected,
                              int64_t& runningTotal, const UnsafePathReport& report);

// Appends the keys of each directory, in the order ReadSectionKeys gives them
// (reverse file order), skipping and reporting unsafe directories and keys.
void AppendDirectoryKeys(const CatalogueIndex& index, const TextList& directories,
                         TextList& list, const UnsafePathReport& report);

}  // namespace catalogue
