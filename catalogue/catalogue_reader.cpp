/*
 * Runs the catalogue scans on files. Each reader either opens its file in binary mode or rewinds
 * the file it is given, wraps it in a FileByteSource and a CatalogueLineReader, and hands it to
 * ScanForValue or ScanSectionLines. The list readers gather lines into a local vector first and
 * change the caller's list only when the scan succeeds.
 */
#include "catalogue/catalogue_reader.h"

#include <memory>
#include <vector>

#include "catalogue/catalogue_lines.h"
#include "catalogue/catalogue_scan.h"
#include "catalogue/catalogue_text.h"

namespace catalogue {

namespace {

// std::unique_ptr calls its deleter only for a non-null pointer, so fclose never receives a failed
// open.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using OwnedFile = std::unique_ptr<std::FILE, FileCloser>;

OwnedFile OpenForReading(const std::string& fileName) {
  // An empty name gives no file without calling fopen.
  return OwnedFile(fileName.empty() ? nullptr : std::fopen(fileName.c_str(), "rb"));
}

bool SectionLinesOf(const std::string& section, std::FILE* file, std::vector<std::string>& lines) {
  if (!file) return false;
  // An open file may already have been read; rewinding makes the open-file forms read from the
  // start like the file-name forms.
  std::rewind(file);
  FileByteSource source(file);
  CatalogueLineReader reader(source);
  return ScanSectionLines(reader, section, lines);
}

void InsertKeysAtHead(const std::vector<std::string>& lines, TextList& keys) {
  // Each key goes to the front: lines "a=1", "b=2" give keys b then a, ahead of whatever the list
  // held.
  for (const auto& line : lines) keys.emplace_front(KeyOf(line));
}

}  // namespace

std::optional<std::string> GetCatalogueValue(const std::string& section, const std::string& key,
                                             const std::string& fileName) {
  OwnedFile file = OpenForReading(fileName);
  if (!file) return std::nullopt;
  FileByteSource source(file.get());
  CatalogueLineReader reader(source);
  auto value = ScanForValue(reader, section, key);
  // A read error turns any answer into not found, the same as a file that cannot be opened.
  if (reader.Failed()) return std::nullopt;
  return value;
}

bool ReadCatalogueSection(const std::string& section, const std::string& fileName,
                          TextList& lines) {
  OwnedFile file = OpenForReading(fileName);
  return ReadCatalogueSection(section, file.get(), lines);
}

bool ReadCatalogueSection(const std::string& section, std::FILE* file, TextList& lines) {
  std::vector<std::string> found;
  if (!SectionLinesOf(section, file, found)) return false;
  lines.insert(lines.end(), found.begin(), found.end());
  return true;
}

std::string DirectoryListLine(const std::string& line, const std::string& language) {
  // The "=" characters are removed before the substitution, so an "=" inside the language text
  // survives: "fonts/$(LANGUAGE)=" with "de" gives "fonts/de".
  return ReplaceAll(RemoveAll(line, '='), "$(LANGUAGE)", language);
}

bool ReadDirectoryList(const std::string& section, const std::string& directoryMapFile,
                       const std::string& language, TextList& directories) {
  OwnedFile file = OpenForReading(directoryMapFile);
  std::vector<std::string> found;
  if (!SectionLinesOf(section, file.get(), found)) return false;
  for (const auto& line : found) directories.push_back(DirectoryListLine(line, language));
  return true;
}

bool ReadSectionKeys(const std::string& section, const std::string& catalogueFile, TextList& keys) {
  OwnedFile file = OpenForReading(catalogueFile);
  return ReadSectionKeys(section, file.get(), keys);
}

bool ReadSectionKeys(const std::string& section, std::FILE* file, TextList& keys) {
  std::vector<std::string> found;
  if (!SectionLinesOf(section, file, found)) return false;
  InsertKeysAtHead(found, keys);
  return true;
}

}  // namespace catalogue
