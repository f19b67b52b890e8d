/*
 * Builds the shared test inputs: a table of named files whose bytes come from fixed seeds, so
 * every run and every expander sees the same bytes, and a list of damaged SZDD files made from one
 * good compression. Table is built once into a function-local static and returns a reference to
 * it. DamagedFiles compresses again on each call. The round trip passes each name through
 * CompressedName, so the table includes names with and without an extension.
 */
#pragma once
// The table of files every expander must give back unchanged, and damaged
// files every expander must survive. Shared by the native round trip and the
// Wine tests, so both check the same bytes.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "szdd.h"

namespace szdd_cases {

struct Case {
  std::string name;
  std::vector<uint8_t> bytes;
  // When set, the round trip requires the compressed file to be under half the original size.
  bool expectSmaller = false;
};

inline std::vector<uint8_t> Random(size_t size, uint32_t seed) {
  std::mt19937 generator(seed);
  std::vector<uint8_t> bytes(size);
  for (auto& b : bytes) b = static_cast<uint8_t>(generator());
  return bytes;
}

inline std::vector<uint8_t> Text(size_t size) {
  static const char* words[] = {"printer ", "driver ", "update ", "the ", "colour ", "page ",
                                "\r\n", "version ", "1.02 ", "setup "};
  // The seed is fixed, so Text(n) is always the first n bytes of one text: README's 3000 bytes are
  // the start of manual.txt's 40000.
  std::mt19937 generator(7);
  std::vector<uint8_t> bytes;
  while (bytes.size() < size) {
    const char* w = words[generator() % 10];
    while (*w && bytes.size() < size) bytes.push_back(static_cast<uint8_t>(*w++));
  }
  return bytes;
}

inline const std::vector<Case>& Table() {
  static const std::vector<Case> table = [] {
    std::vector<Case> t;
    t.push_back({"empty.txt", {}});
    // Lengths 1 to 17 cross the three-byte minimum match. From six bytes on, the second "abc" can
    // be copied from the first.
    for (size_t n = 1; n <= 17; ++n) {
      static const std::string pattern = "abcabcabcXYZxyz12";
      t.push_back({"short" + std::to_string(n) + ".bin", {pattern.begin(), pattern.begin() + n}});
    }
    t.push_back({"random.dll", Random(20000, 1)});
    t.push_back({"zeros.dat", std::vector<uint8_t>(30000, 0), true});
    t.push_back({"blanks.txt", std::vector<uint8_t>(5000, ' '), true});
    std::vector<uint8_t> runs;
    // Two hundred runs of 20 to 219 copies of byte i, 23900 bytes in all, so most of the input can
    // go out as longest matches.
    for (int i = 0; i < 200; ++i) runs.insert(runs.end(), 20 + i, static_cast<uint8_t>(i));
    t.push_back({"runs.bin", runs, true});
    t.push_back({"manual.txt", Text(40000), true});
    t.push_back({"README", Text(3000), true});
    t.push_back({"a.c", Text(100)});
    // A repeat just beyond the ring's reach.
    std::vector<uint8_t> distant = Random(4200, 2);
    const std::vector<uint8_t> repeated(distant.begin(), distant.begin() + 64);
    distant.insert(distant.end(), repeated.begin(), repeated.end());
    t.push_back({"distant.bin", distant});
    return t;
  }();
  return table;
}

struct Damage {
  std::string name;
  std::vector<uint8_t> bytes;
};

inline std::vector<Damage> DamagedFiles() {
  std::vector<uint8_t> good = szdd::Compress(Text(5000), 't');
  std::vector<Damage> damaged;
  damaged.push_back({"truncated", {good.begin(), good.begin() + good.size() / 2}});
  damaged.push_back({"header-only", {good.begin(), good.begin() + szdd::kHeaderSize}});
  auto magic = good;
  magic[0] = 'X';
  damaged.push_back({"wrong-magic", magic});
  auto longer = good;
  longer[11] ^= 0x10;  // the header claims 4 KB more than the data gives
  damaged.push_back({"length-lies-longer", longer});
  auto shorter = good;
  // The header now claims 10 bytes while the data runs on, so an expander that stops at the length
  // leaves input unread.
  shorter[10] = 10, shorter[11] = 0, shorter[12] = 0, shorter[13] = 0;
  damaged.push_back({"length-lies-shorter", shorter});
  damaged.push_back({"short-header", {good.begin(), good.begin() + 9}});
  return damaged;
}

}  // namespace szdd_cases
