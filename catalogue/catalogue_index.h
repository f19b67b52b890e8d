#pragma once
// A catalogue read once and kept in memory, answering the same questions as
// the readers of catalogue_reader.h with the same answers: the value lookup
// over every occurrence of a section (with the line after a header always
// belonging to it) and the list readers over the first occurrence. The
// selection asks one question per key; re-reading the file for each would
// make its cost grow with the square of the catalogue.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalogue/catalogue_lines.h"
#include "catalogue/text_list.h"

namespace catalogue {

class CatalogueIndex {
 public:
  // A file that cannot be opened or read gives the empty index, in which
  // every question is answered "not found", as the readers answer them.
  static CatalogueIndex FromFile(const std::string& fileName);
  static CatalogueIndex FromText(std::string_view text);
  static CatalogueIndex FromLines(CatalogueLineReader& reader);

  std::optional<std::string_view> Value(std::string_view section, std::string_view key) const;

  // The raw lines of the first occurrence; false when the section is missing.
  bool SectionLines(std::string_view section, std::vector<std::string_view>& lines) const;
  // The keys of those lines, inserted at the head of the list (reverse file order).
  bool SectionKeys(std::string_view section, TextList& keys) const;

 private:
  struct Section {
    static constexpr size_t kNoHeader = static_cast<size_t>(-1);
    size_t firstHeader = kNoHeader;                        // for the list readers
    std::unordered_map<std::string, size_t> firstLineOfKey;  // folded key -> line
  };

  void Build();
  const Section* Find(std::string_view section) const;

  std::vector<std::string> lines_;
  std::unordered_map<std::string, Section> sections_;  // by folded name
};

}  // namespace catalogue
