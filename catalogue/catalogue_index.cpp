#include "catalogue/catalogue_index.h"

#include <cstdio>
#include <memory>

#include "catalogue/catalogue_text.h"

namespace catalogue {

CatalogueIndex CatalogueIndex::FromFile(const std::string& fileName) {
  CatalogueIndex index;
  if (fileName.empty()) return index;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(fileName.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) return index;
  FileByteSource source(file.get());
  CatalogueLineReader reader(source);
  return FromLines(reader);
}

CatalogueIndex CatalogueIndex::FromText(std::string_view text) {
  TextByteSource source(text);
  CatalogueLineReader reader(source);
  return FromLines(reader);
}

CatalogueIndex CatalogueIndex::FromLines(CatalogueLineReader& reader) {
  CatalogueIndex index;
  std::string line;
  while (reader.Next(line)) index.lines_.push_back(line);
  if (reader.Failed()) return CatalogueIndex();
  index.Build();
  return index;
}

// Replays the value lookup for every section at once. For one section the
// lookup is in one of three states at each line: searching for its header,
// on the line right after a recognised header (which belongs to the section
// whatever it holds, and is not tested as a header), or inside the section.
// A line belongs to at most two sections: the one whose header was the line
// before, and those it inherits from the line before when it does not begin
// with "[" (which, after any "[" line, is again at most the one section whose
// first line that was). A header line is recognised by its own section unless
// it is that section's first line.
void CatalogueIndex::Build() {
  std::vector<Section*> previous;  // sections the previous line belonged to
  Section* firstLineOf = nullptr;  // section whose header was the previous line
  std::vector<Section*> current;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const std::string& line = lines_[i];
    const bool opensWithBracket = !line.empty() && line.front() == '[';

    current.clear();
    if (firstLineOf) current.push_back(firstLineOf);
    if (!opensWithBracket)
      for (Section* s : previous)
        if (s != firstLineOf) current.push_back(s);

    if (!current.empty()) {
      std::string key = FoldCase(KeyOf(line));
      for (Section* s : current) s->firstLineOfKey.try_emplace(key, i);
    }

    Section* recognised = nullptr;
    if (auto name = HeaderName(line)) {
      Section& section = sections_[FoldCase(*name)];
      if (section.firstHeader == Section::kNoHeader) section.firstHeader = i;
      if (&section != firstLineOf) recognised = &section;
    }
    firstLineOf = recognised;
    previous.swap(current);
  }
}

const CatalogueIndex::Section* CatalogueIndex::Find(std::string_view section) const {
  auto it = sections_.find(FoldCase(section));
  return it == sections_.end() ? nullptr : &it->second;
}

std::optional<std::string_view> CatalogueIndex::Value(std::string_view section,
                                                      std::string_view key) const {
  const Section* s = Find(section);
  if (!s) return std::nullopt;
  auto it = s->firstLineOfKey.find(FoldCase(key));
  if (it == s->firstLineOfKey.end()) return std::nullopt;
  return ValueOf(lines_[it->second]);
}

bool CatalogueIndex::SectionLines(std::string_view section,
                                  std::vector<std::string_view>& lines) const {
  const Section* s = Find(section);
  if (!s || s->firstHeader == Section::kNoHeader) return false;
  size_t i = s->firstHeader + 1;
  if (i >= lines_.size()) return true;
  lines.push_back(lines_[i]);
  if (lines_[i].empty()) return true;  // an empty first line belongs and ends the section
  for (++i; i < lines_.size(); ++i) {
    const std::string& line = lines_[i];
    if (line.empty() || line.front() == '[') break;
    lines.push_back(line);
  }
  return true;
}

bool CatalogueIndex::SectionKeys(std::string_view section, TextList& keys) const {
  std::vector<std::string_view> lines;
  if (!SectionLines(section, lines)) return false;
  for (auto line : lines) keys.emplace_front(KeyOf(line));
  return true;
}

}  // namespace catalogue
