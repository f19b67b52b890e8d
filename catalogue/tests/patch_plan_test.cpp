// Which selected file takes which patch, and the queue and byte count that
// follow, as tables.
#include <gtest/gtest.h>

#include <map>

#include "catalogue/patch_plan.h"

namespace catalogue {
namespace {

// Every byte of the digest is the fill value, so one byte is enough to name a distinct digest.
Sha256Digest DigestOf(uint8_t fill) {
  Sha256Digest digest{};
  digest.fill(fill);
  return digest;
}

// Builds a listing from a key, a base fill, a size and a patch fill.
PatchListing Listing(const std::string& key, uint8_t base, uint64_t size, uint8_t patch) {
  return PatchListing{key, DigestOf(base), size, DigestOf(patch)};
}

// Installed copies by key: a.dl_ is base 1, b.dl_ base 2, c.dl_ is missing,
// d.dl_ and e.dl_ are both base 4. Every full file is 1000 bytes.
std::optional<Sha256Digest> Installed(const std::string& key) {
  // Maps each key to its installed base fill. c.dl_ has no entry, so it reads as not installed.
  static const std::map<std::string, uint8_t> bases = {
      {"Install_\\a.dl_", 1}, {"Install_\\b.dl_", 2}, {"Install_\\d.dl_", 4}, {"Install_\\e.dl_", 4}};
  auto it = bases.find(key);
  if (it == bases.end()) return std::nullopt;
  return DigestOf(it->second);
}
// Every full file is 1000 bytes, so a patch is chosen only when it is smaller: 999 is taken, 1000
// and 5000 are not.
uint64_t FullSize(const std::string&) { return 1000; }

TEST(PatchPlan, ChoosesThePatchFromTheInstalledCopy) {
  const TextList selected = {"Install_\\a.dl_"};
  const struct {
    const char* name;
    std::vector<PatchListing> listings;
    std::optional<uint8_t> chosen;  // the patch digest's fill, none: the full file
  } cases[] = {
      {"no listing", {}, std::nullopt},
      {"from the installed base", {Listing("Install_\\a.dl_", 1, 100, 0xA1)}, 0xA1},
      {"key in another case", {Listing("INSTALL_\\A.DL_", 1, 100, 0xA1)}, 0xA1},
      {"from another base (the user changed it)", {Listing("Install_\\a.dl_", 9, 100, 0xA1)}, std::nullopt},
      {"another key's patch", {Listing("Install_\\b.dl_", 1, 100, 0xB1)}, std::nullopt},
      {"the smallest of two from the base",
       {Listing("Install_\\a.dl_", 1, 300, 0xA1), Listing("Install_\\a.dl_", 1, 200, 0xA2),
        Listing("Install_\\a.dl_", 7, 50, 0xA3)},
       0xA2},
      {"the first of two as small", {Listing("Install_\\a.dl_", 1, 200, 0xA1), Listing("Install_\\a.dl_", 1, 200, 0xA2)}, 0xA1},
      {"as large as the full file", {Listing("Install_\\a.dl_", 1, 1000, 0xA1)}, std::nullopt},
      {"larger than the full file", {Listing("Install_\\a.dl_", 1, 5000, 0xA1)}, std::nullopt},
      {"one byte smaller", {Listing("Install_\\a.dl_", 1, 999, 0xA1)}, 0xA1},
  };
  for (const auto& c : cases) {
    // There is one choice per selected key. An empty patch means the full file is downloaded.
    auto choices = ChoosePatches(selected, c.listings, Installed, FullSize);
    ASSERT_EQ(choices.size(), 1u) << c.name;
    EXPECT_EQ(choices[0].key, "Install_\\a.dl_") << c.name;
    ASSERT_EQ(choices[0].patch.has_value(), c.chosen.has_value()) << c.name;
    if (c.chosen) {
      EXPECT_EQ(choices[0].patch->digest, DigestOf(*c.chosen)) << c.name;
    }
  }
}

TEST(PatchPlan, AMissingInstalledCopyTakesTheFullFileAndOnlyListedKeysAreHashed) {
  std::vector<std::string> asked;
  const InstalledDigest recording = [&](const std::string& key) {
    asked.push_back(key);
    return Installed(key);
  };
  auto choices = ChoosePatches({"Install_\\c.dl_", "Install_\\b.dl_", "Install_\\a.dl_"},
                               {Listing("Install_\\c.dl_", 3, 100, 0xC1)}, recording, FullSize);
  ASSERT_EQ(choices.size(), 3u);
  for (const PatchChoice& choice : choices) EXPECT_FALSE(choice.patch) << choice.key;
  // Only c.dl_ has a listing, so only its installed digest is asked for. Since it is missing,
  // c.dl_ also falls back to the full file.
  EXPECT_EQ(asked, std::vector<std::string>{"Install_\\c.dl_"});
}

TEST(PatchPlan, TheQueueHoldsEachPatchOnceWhereItsFirstKeyStood) {
  const std::vector<PatchListing> listings = {
      Listing("Install_\\b.dl_", 2, 120, 0xB1), Listing("Install_\\d.dl_", 4, 70, 0xD1),
      Listing("Install_\\e.dl_", 4, 70, 0xD1)};
  // d.dl_ and e.dl_ share base 4 and patch 0xD1, so the queue holds that patch once, where d.dl_
  // stood, and e.dl_ adds nothing.
  auto choices = ChoosePatches({"Install_\\a.dl_", "Install_\\d.dl_", "Install_\\b.dl_",
                                "Install_\\e.dl_", "Install_\\c.dl_"},
                               listings, Installed, FullSize);
  // Queue entries use a backslash, unlike the forward slash in PatchServerPath.
  const std::string b = "patches\\" + DigestText(DigestOf(0xB1)) + ".pat";
  const std::string d = "patches\\" + DigestText(DigestOf(0xD1)) + ".pat";
  EXPECT_EQ(PatchQueueEntry(listings[0]), b);
  EXPECT_EQ(PatchedQueue(choices), (TextList{"Install_\\a.dl_", d, b, "Install_\\c.dl_"}));
  // a.dl_ and c.dl_ count as full files and d.dl_ and b.dl_ as patches: 1000 + 70 + 120 + 1000 =
  // 2190.
  EXPECT_EQ(PatchedQueueBytes(choices, FullSize), 1000u + 70u + 120u + 1000u);
  // No choices give an empty queue and a byte count of zero.
  EXPECT_EQ(PatchedQueue({}), TextList{});
  EXPECT_EQ(PatchedQueueBytes({}, FullSize), 0u);
}

}  // namespace
}  // namespace catalogue
