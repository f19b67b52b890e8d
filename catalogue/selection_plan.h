#pragma once
// The selection of newer component files, worked out on catalogues held in
// memory. The file operations of update_selection.h read each catalogue once,
// call these, and append the texts to the files.
#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>

#include "catalogue/catalogue_index.h"
#include "catalogue/catalogue_text.h"
#include "catalogue/safe_path.h"
#include "catalogue/text_list.h"

namespace catalogue {

// Keys matched as the catalogue matches them, without regard to case.
class KeySet {
 public:
  KeySet() = default;
  KeySet(std::initializer_list<std::string_view> keys) {
    for (std::string_view key : keys) Add(key);
  }
  void Add(std::string_view key) { keys_.insert(FoldCase(key)); }
  bool Contains(std::string_view key) const { return keys_.count(FoldCase(key)) != 0; }
  bool Empty() const { return keys_.empty(); }

 private:
  std::set<std::string> keys_;
};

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
// reported and leaves no line at all. The keys of `forced` are selected
// whatever their versions: the installation's copy of them is missing or
// unreadable, and only the server's can take its place.
SelectionOutput PlanSelection(const CatalogueIndex& server, const CatalogueIndex* local,
                              const TextList& directories, TextList& selected,
                              int64_t& runningTotal, const UnsafePathReport& report,
                              const KeySet& forced = {});

// Appends the keys of each directory, in the order ReadSectionKeys gives them
// (reverse file order), skipping and reporting unsafe directories and keys.
void AppendDirectoryKeys(const CatalogueIndex& index, const TextList& directories,
                         TextList& list, const UnsafePathReport& report);

}  // namespace catalogue
