// Fuzz target of the catalogue's text work. The input holds up to four parts
// separated by the byte 0xFF: a server catalogue, a local catalogue, a
// directory map and a list of extra names. Besides looking for crashes and
// undefined behaviour it checks that the one-pass index answers every
// question as the literal readers do, that the selection planned on indexes
// equals the literal per-key selection, and that the fast CRC equals the
// one-byte-at-a-time CRC.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_entry.h"
#include "catalogue/catalogue_index.h"
#include "catalogue/catalogue_lines.h"
#include "catalogue/catalogue_reader.h"
#include "catalogue/catalogue_scan.h"
#include "catalogue/catalogue_text.h"
#include "catalogue/crc32.h"
#include "catalogue/directory_map.h"
#include "catalogue/entry_decision.h"
#include "catalogue/safe_path.h"
#include "catalogue/selection_plan.h"
#include "catalogue/version_rule.h"

namespace {

using namespace catalogue;

// Chunk size of the literal readers' line reader: small and varied, so that
// line ends fall across chunk boundaries.
size_t gChunk = 1;

// Prints which comparison failed and aborts, so the fuzzer records the input as a crash.
void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "catalogue_fuzz: %s\n", what);
    std::abort();
  }
}

// Cuts at the first three 0xFF bytes only, so the fourth part keeps any later 0xFF bytes; absent
// parts are empty. Example: "a\xFFb" gives "a", "b", "", "".
std::vector<std::string_view> SplitParts(std::string_view data) {
  std::vector<std::string_view> parts;
  while (parts.size() < 3) {
    size_t cut = data.find('\xFF');
    if (cut == std::string_view::npos) break;
    parts.push_back(data.substr(0, cut));
    data.remove_prefix(cut + 1);
  }
  // The remainder is pushed even when empty, so an input ending in 0xFF still yields that trailing
  // empty part.
  parts.push_back(data);
  while (parts.size() < 4) parts.push_back({});
  return parts;
}

// Each question re-reads the whole text through a fresh line reader at the current chunk size;
// nothing is cached between calls.
std::optional<std::string> ScanValue(std::string_view text, std::string_view section, std::string_view key) {
  TextByteSource source(text);
  CatalogueLineReader reader(source, gChunk);
  return ScanForValue(reader, section, key);
}

// A missing section is nullopt, while a section present with no lines gives an empty vector, so
// the two stay distinguishable.
std::optional<std::vector<std::string>> ScanLines(std::string_view text, std::string_view section) {
  TextByteSource source(text);
  CatalogueLineReader reader(source, gChunk);
  std::vector<std::string> lines;
  if (!ScanSectionLines(reader, section, lines)) return std::nullopt;
  return lines;
}

// The line rules written out plainly: split at each line feed, drop one
// carriage return before it, and keep a last line without a line feed.
std::vector<std::string> ReferenceLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c != '\n') {
      line.push_back(c);
      continue;
    }
    // Only one carriage return is dropped: "a\r\r\n" gives "a\r".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    line.clear();
  }
  // A text ending in a line feed adds no empty last line, but empty lines between line feeds are
  // kept: "\n\n" gives two empty lines.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Every section is asked twice, and within it every key: whether it is found must agree, and only
// when found must the contents agree.
void CheckIndex(std::string_view text, const CatalogueIndex& index, const std::vector<std::string>& sections,
                const std::vector<std::string>& keys) {
  for (const auto& section : sections) {
    std::vector<std::string_view> fast;
    bool found = index.SectionLines(section, fast);
    auto literal = ScanLines(text, section);
    Check(found == literal.has_value(), "section found differs");
    // The index hands back views; they are copied into strings so the two vectors compare element
    // by element.
    if (found) Check(std::vector<std::string>(fast.begin(), fast.end()) == *literal, "section lines differ");
    for (const auto& key : keys) {
      auto a = index.Value(section, key);
      auto b = ScanValue(text, section, key);
      Check(a.has_value() == b.has_value(), "value found differs");
      if (a) Check(*a == *b, "value differs");
    }
  }
}

// Everything one selection produces, so the indexed and the literal paths can be compared field by
// field.
struct Plan {
  std::string merged, copyLog;
  TextList selected;
  int64_t total = 0;
  bool any = false;
  std::vector<std::string> reported;
};

// Repeats PlanSelection step for step, but answers every lookup by re-scanning the catalogue texts
// instead of using an index.
Plan LiteralPlan(std::string_view server, std::optional<std::string_view> local, const TextList& directories) {
  Plan p;
  UnsafePathReport report = [&p](const std::string& path) { p.reported.push_back(path); };
  for (const auto& directory : directories) {
    if (!AcceptPath(directory, report)) continue;
    p.merged += SectionHeaderLine(directory);
    TextList keys;
    if (auto lines = ScanLines(server, directory))
      for (const auto& line : *lines) keys.emplace_front(KeyOf(line));
    for (const auto& key : keys) {
      if (!AcceptKey(key, directory, report)) continue;
      auto serverValue = ScanValue(server, directory, key);
      std::optional<std::string> localValue;
      // The local text is scanned only when a local catalogue exists; DecideEntry is told that
      // separately from whether the key was found in it.
      if (local) localValue = ScanValue(*local, directory, key);
      std::optional<std::string_view> s, l;
      if (serverValue) s = *serverValue;
      if (localValue) l = *localValue;
      // No forced keys are passed here, and PlanSelection below is called without them too, so
      // both paths decide alike.
      EntryDecision d = DecideEntry(key, s, local.has_value(), l);
      p.merged += d.mergedLine;
      if (!d.selected) continue;
      p.copyLog += d.copyLine;
      p.total = AddToTotal(p.total, d.size);
      p.selected.push_back(key);
      p.any = true;
    }
  }
  return p;
}

// Each value must split into a version at its head and a CRC at its tail; at most 8 entries are
// kept, bounding the pairwise checks at 64.
void CheckEntries(const std::vector<std::string>& lines) {
  std::vector<CatalogueEntry> entries;
  for (const auto& line : lines) {
    std::string_view value = ValueOf(line);
    CatalogueEntry entry(value);
    Check(value.ends_with(entry.Crc()), "CRC text is not the value's tail");
    Check(value.starts_with(entry.Version()), "version is not the value's head");
    if (entries.size() < 8) entries.push_back(entry);
  }
  for (const auto& a : entries)
    for (const auto& b : entries) {
      Check(CompareVersionNumbers(a.Version(), b.Version()) == -CompareVersionNumbers(b.Version(), a.Version()),
            "version order not antisymmetric");
      // For equal versions the newer test may hold in at most one direction.
      if (ServerEntryIsNewer(a, b) && a.Version() == b.Version()) Check(!ServerEntryIsNewer(b, a), "both newer");
    }
}

// Reads blocks of at most 2048 bytes and stops only when `expected` reaches exactly zero. Example:
// 3000 bytes with 3000 expected reads 2048 then 952; 100 bytes with 50 expected overshoots and,
// once the data is used up, returns 0.
uint32_t BlockLoop(std::string_view bytes, int64_t expected) {
  uint32_t crc = kCrcInitial;
  size_t at = 0;
  while (expected != 0) {
    size_t n = bytes.size() - at < 2048 ? bytes.size() - at : 2048;
    // The data ran out before `expected` was reached.
    if (n == 0) return 0;
    crc = Crc32UpdateBytewise(crc, reinterpret_cast<const unsigned char*>(bytes.data()) + at, n);
    at += n;
    expected -= static_cast<int64_t>(n);
  }
  return ~crc;
}

void CheckCrc(std::string_view data, size_t expectedLength) {
  auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  // Starting at offsets 0 to 3 runs the fast CRC over unaligned starts; `offset <= data.size()`
  // keeps the pointer within the data on short inputs.
  for (size_t offset = 0; offset < 4 && offset <= data.size(); ++offset)
    Check(Crc32Update(kCrcInitial, bytes + offset, data.size() - offset) ==
              Crc32UpdateBytewise(kCrcInitial, bytes + offset, data.size() - offset),
          "CRC differs");
  size_t at = 0;
  unsigned char buffer[700];
  uint32_t got = StreamCrc(
      expectedLength,
      [&](unsigned char* into, size_t size) {
        size_t n = data.size() - at < size ? data.size() - at : size;
        for (size_t i = 0; i < n; ++i) into[i] = bytes[at + i];
        at += n;
        return n;
      },
      buffer, sizeof buffer);
  Check(got == BlockLoop(data, static_cast<int64_t>(expectedLength)), "stream CRC differs from the block loop");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto parts = SplitParts(input);
  const std::string_view serverText = parts[0], localText = parts[1], mapText = parts[2], extra = parts[3];

  // The chunk size, 1 to 13, follows the input size, so different inputs place line ends at
  // different chunk boundaries.
  gChunk = 1 + size % 13;
  auto serverLines = SplitCatalogueLines(serverText);
  Check(serverLines == ReferenceLines(serverText), "lines differ from the plain rules");
  // Splitting must give the same lines whatever the chunk size.
  Check(SplitCatalogueLines(serverText, gChunk) == serverLines, "lines depend on the chunk size");
  auto extraLines = SplitCatalogueLines(extra);

  // Questions: every header name and key in the catalogue, the extra lines,
  // in their own and in swapped case; bounded so that large inputs stay fast.
  std::vector<std::string> sections = {"", "Root", "Install_"};
  // The empty section and the empty key are always asked, so lookups of empty names are compared
  // too.
  std::vector<std::string> keys = {""};
  for (const auto& line : serverLines) {
    if (auto name = HeaderName(line); name && sections.size() < 12) sections.emplace_back(*name);
    if (keys.size() < 24) keys.emplace_back(KeyOf(line));
  }
  for (const auto& line : extraLines) {
    if (sections.size() < 16) sections.push_back(line);
    if (keys.size() < 32) keys.push_back(line);
  }
  // A folded copy of the first section taken from the input asks both readers in a case that may
  // differ from the catalogue's.
  if (sections.size() > 3) sections.push_back(FoldCase(sections[3]));

  const CatalogueIndex server = CatalogueIndex::FromText(serverText);
  CheckIndex(serverText, server, sections, keys);
  CheckEntries(serverLines);

  // Directories from the map, with the group and language from the extras.
  const std::string group = extraLines.empty() ? "Install_" : extraLines[0];
  // Without extra lines the group defaults to "Install_" and the language to "ENGLISH".
  const std::string language = extraLines.size() < 2 ? "ENGLISH" : extraLines[1];
  TextList directories;
  if (auto lines = ScanLines(mapText, group)) {
    for (const auto& line : *lines) {
      if (directories.size() >= 16) break;
      directories.push_back(DirectoryListLine(line, language));
      // Every one of the four OS kinds must expand a map line into 1, 3 or 4 directories.
      for (int kind = 0; kind <= 3; ++kind) {
        TextList expanded;
        ExpandDirectoryLine(line, language, static_cast<env::OsKind>(kind), expanded);
        Check(expanded.size() == 1 || expanded.size() == 3 || expanded.size() == 4, "expansion count");
      }
    }
  }

  // Any 0xFF byte makes a second part, so a local catalogue exists even when that part is empty:
  // "abc" has none, "abc\xFF" has an empty one.
  const bool localExists = input.find('\xFF') != std::string_view::npos;
  const CatalogueIndex local = CatalogueIndex::FromText(localText);
  Plan fast;
  SelectionOutput out = PlanSelection(server, localExists ? &local : nullptr, directories, fast.selected, fast.total,
                                      [&fast](const std::string& path) { fast.reported.push_back(path); });
  Plan literal = LiteralPlan(serverText, localExists ? std::optional<std::string_view>(localText) : std::nullopt,
                             directories);
  Check(out.mergedText == literal.merged, "merged catalogue differs");
  Check(out.copyLogText == literal.copyLog, "copy log differs");
  Check(fast.selected == literal.selected, "selected list differs");
  Check(fast.total == literal.total, "total differs");
  Check(out.anySelected == literal.any, "result differs");
  Check(fast.reported == literal.reported, "reports differ");
  // The selection must hold only keys that passed the path checks.
  for (const auto& key : fast.selected) Check(IsSafeRelativePath(key), "unsafe key selected");

  // The expected length runs from 0 to size + 1, so it sometimes exceeds the data. Example: size
  // 10 with 3 extra bytes gives 111 % 12 = 3.
  CheckCrc(input, extra.size() * 37 % (input.size() + 2));
  return 0;
}
