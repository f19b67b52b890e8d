/*
 * Implements both catalogue scans on a CatalogueLineReader, reading each line once in file order.
 */
#include "catalogue/catalogue_scan.h"

#include "catalogue/catalogue_text.h"

namespace catalogue {

std::optional<std::string> ScanForValue(CatalogueLineReader& reader, std::string_view section,
                                        std::string_view key) {
  std::string line;
  if (!reader.Next(line)) return std::nullopt;
  for (;;) {
    while (!IsHeaderOf(line, section))
      if (!reader.Next(line)) return std::nullopt;
    // The line after a header is taken as a member without a header test. In "[A]", "[B]", "x=1",
    // the lookup for A reads "[B]" as a key line and then x=1.
    if (!reader.Next(line)) return std::nullopt;
    for (;;) {
      if (EqualsIgnoreCase(KeyOf(line), key)) return std::string(ValueOf(line));
      if (!reader.Next(line)) return std::nullopt;
      if (!line.empty() && line.front() == '[') break;  // searched again as a header
    }
  }
}

bool ScanSectionLines(CatalogueLineReader& reader, std::string_view section,
                      std::vector<std::string>& lines) {
  std::string line;
  bool found = false;
  while (reader.Next(line)) {
    if (IsHeaderOf(line, section)) {
      found = true;
      break;
    }
  }
  if (!found || reader.Failed()) return false;
  // Lines go to a local vector, so a read failure after part of the section leaves `lines`
  // unchanged.
  std::vector<std::string> collected;
  // A header on the last line gives true with nothing appended.
  if (reader.Next(line)) {
    collected.push_back(line);
    const bool firstLineEmpty = line.empty();  // it belongs, and it ends the section
    while (!firstLineEmpty && reader.Next(line)) {
      if (line.empty() || line.front() == '[') break;
      collected.push_back(line);
    }
  }
  if (reader.Failed()) return false;
  lines.insert(lines.end(), collected.begin(), collected.end());
  return true;
}

}  // namespace catalogue
