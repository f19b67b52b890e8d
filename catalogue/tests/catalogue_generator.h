#pragma once
// Random catalogues for the differential tests: every quirk of the text
// format in small files, so that fast and literal readers can be compared.
#include <random>
#include <string>
#include <vector>

namespace catalogue::testing {

class CatalogueGenerator {
 public:
  explicit CatalogueGenerator(unsigned seed) : random_(seed) {}

  int Pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
  bool Chance(int percent) { return Pick(100) < percent; }

  // A name from a small pool, in random case, so names collide often.
  std::string Name(const std::vector<std::string>& pool) { return RandomCase(pool[Pick(static_cast<int>(pool.size()))]); }

  std::string RandomCase(std::string text) {
    for (char& c : text)
      if (c >= 'a' && c <= 'z' && Chance(30)) c = static_cast<char>(c - 'a' + 'A');
    return text;
  }

  std::string Version() {
    switch (Pick(6)) {
      case 0: return "NA";
      case 1: return "1.0.0." + std::to_string(Pick(12));
      case 2: return std::to_string(Pick(3)) + "." + std::to_string(Pick(11)) + ".0.0";
      case 3: return "1.0";
      case 4: return "na";
      default: return "1.0.0.1";
    }
  }

  std::string Value() {
    std::string value = Version() + ";" + std::to_string(1000 + Pick(5)) + ";" +
                        std::to_string(Pick(100000)) + ";" + Crc();
    if (Chance(5)) value += "=x";          // "=" inside a value
    if (Chance(3)) value = "NA;NA;NA;       0";
    return value;
  }

  std::string Crc() {
    static const char* const kCrcs[] = {"1a2b3c4d", "  abcdef", "00abcdef", "       0"};
    return kCrcs[Pick(4)];
  }

  // A catalogue over the given sections and keys. `keysOf(section)` gives the
  // key pool of a section.
  std::string Catalogue(const std::vector<std::string>& sections,
                        const std::vector<std::string>& keys) {
    std::string text;
    int blocks = 1 + Pick(8);
    for (int b = 0; b < blocks; ++b) {
      std::string section = Name(sections);
      text += "[" + section + "]" + LineEnd();
      if (Chance(10)) text += "[" + Name(sections) + "]" + LineEnd();  // header after header
      if (Chance(8)) text += LineEnd();                                  // empty first line
      int lines = Pick(7);
      for (int l = 0; l < lines; ++l) {
        int kind = Pick(100);
        if (kind < 6) {
          text += LineEnd();  // empty line: ends the section for the list readers only
        } else if (kind < 9) {
          text += "[" + Name(sections) + "]x=1" + LineEnd();  // begins with "[", not a header
        } else if (kind < 11) {
          text += " [" + Name(sections) + "]" + LineEnd();  // blank before "[": ordinary line
        } else if (kind < 13) {
          text += "no equals here" + LineEnd();
        } else {
          text += section + "\\" + Name(keys) + "=" + Value() + LineEnd();  // duplicates happen
        }
      }
    }
    if (Chance(50) && !text.empty()) {
      // Sometimes no final line end.
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    }
    return text;
  }

  std::string LineEnd() { return Chance(70) ? "\r\n" : "\n"; }

 private:
  std::mt19937 random_;
};

}  // namespace catalogue::testing
