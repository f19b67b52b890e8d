/*
 * After a run, rewrites the merged catalogue and the copy log so that they name only files that
 * arrived. It also checks that a server catalogue carries a complete stamp. Lines are split and
 * joined again with CR LF, and keys and file names compare without regard to case.
 */
#include "client/installed_catalogue.h"

#include <algorithm>
#include <vector>

#include "catalogue/catalogue_entry.h"
#include "catalogue/catalogue_lines.h"
#include "catalogue/catalogue_text.h"

namespace client {
namespace {

bool IsListed(std::string_view key, const catalogue::TextList& list) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& entry) {
    return catalogue::EqualsIgnoreCase(entry, key);
  });
}

std::vector<std::string> LinesOf(std::string_view text) {
  std::vector<std::string> lines = catalogue::SplitCatalogueLines(text);
  // A text that ends in a line break has no further (empty) last line.
  if (!lines.empty() && lines.back().empty() && !text.empty() && text.back() == '\n')
    lines.pop_back();
  return lines;
}

}  // namespace

std::string KeepLocalLinesFor(std::string_view merged, const catalogue::CatalogueIndex& local,
                              const catalogue::TextList& unfetched) {
  std::string result;
  std::string section;
  for (const std::string& line : LinesOf(merged)) {
    if (auto header = catalogue::HeaderName(line)) {
      section.assign(header->begin(), header->end());
      result += line + "\r\n";
      continue;
    }
    std::string_view key = catalogue::KeyOf(line);
    // With unfetched {"a.dll"}, a line "A.DLL=2.0;..." is written as "A.DLL=" followed by the
    // local value for the same section and key. The key keeps the spelling it has in the merged
    // line.
    bool keepLocal = IsListed(key, unfetched) ||
                     (!unfetched.empty() && catalogue::EqualsIgnoreCase(section, kRootSection) &&
                      catalogue::EqualsIgnoreCase(key, kCatalogueKey));
    if (!keepLocal) {
      result += line + "\r\n";
      continue;
    }
    if (auto value = local.Value(section, key)) {
      result.append(key);
      result += "=";
      result.append(*value);
      result += "\r\n";
    }
    // No line of its own before: none now, so the key stays selected.
  }
  return result;
}

// Each whole copy-log line is compared with the unfetched names, so a line is removed only when it
// is exactly a listed name, ignoring case.
std::string WithoutListedFiles(std::string_view copyLog, const catalogue::TextList& unfetched) {
  std::string result;
  for (const std::string& line : LinesOf(copyLog))
    if (!IsListed(line, unfetched)) result += line + "\r\n";
  return result;
}

bool IsUsableServerCatalogue(const catalogue::CatalogueIndex& server) {
  auto value = server.Value(kRootSection, kCatalogueKey);
  if (!value) return false;
  // Version, file time, size and CRC: three separators, and a version.
  if (std::count(value->begin(), value->end(), ';') != 3) return false;
  // Even when the separator count is right, a value whose version field is empty, such as
  // ";t;s;c", is refused.
  return !catalogue::CatalogueEntry(*value).Version().empty();
}

}  // namespace client
