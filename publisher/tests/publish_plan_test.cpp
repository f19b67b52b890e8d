/*
 * Tests PlanPublication, which takes a directory-set description, a list of languages and a
 * listing of source folders. It returns set names, sections with their published keys, and errors
 * and warnings. The tests check how set lines become sections and how a set ending in an
 * underscore gets compressed names. They also check which names and descriptions are refused and
 * with what message, and which files the scheduled client's copy would miss. Each test builds its
 * inputs and calls the planner once per case.
 */
#include "publish_plan.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "test_files.h"

namespace {

using publisher::PlanPublication;
using publisher::PublishPlan;
using publisher::SourceListing;

// The sample sets plus one plain language line, so both the compressed and the plain forms of
// Install appear.
const std::string kSets = std::string(publisher_testing::kSampleSets) + "Install\\$(LANGUAGE)=\r\n";

// Maps each folder to its file names, including an entry for the empty folder name with no files.
const SourceListing kSource = {
    {"", {}},
    {"Install", {"setup.exe", "README", "Cadrelle.exe"}},
    {"Install\\ENGLISH", {"Sornet.dll"}},
    {"Install\\FRENCH", {"Sornet.dll"}},
    {"Install\\Drivers", {"qvprn.inf"}},
    {"Install\\Drivers\\Win95", {"qvprn.drv"}},
    {"Install\\Drivers\\WinNT", {"qvprn.sys"}},
};

std::vector<std::string> Keys(const PublishPlan& plan, const std::string& section) {
  for (const auto& s : plan.sections)
    if (s.directory == section) {
      std::vector<std::string> keys;
      for (const auto& f : s.files) keys.push_back(f.key);
      return keys;
    }
  // Returned when no section matches, so the comparison fails with a value that says why.
  return {"<no section>"};
}

std::vector<std::string> Sections(const PublishPlan& plan) {
  std::vector<std::string> names;
  for (const auto& s : plan.sections) names.push_back(s.directory);
  return names;
}

// Messages are checked by a part of their text, not whole.
bool Mentions(const std::vector<std::string>& texts, const std::string& part) {
  return std::any_of(texts.begin(), texts.end(),
                     [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

TEST(PlanPublication, SectionsPerDirectoryAndLanguageWithCompressedNames) {
  // Two languages, so a $(LANGUAGE) line gives one section per language.
  PublishPlan plan = PlanPublication(kSets, {"ENGLISH", "FRENCH"}, kSource);
  ASSERT_TRUE(plan.errors.empty()) << plan.errors[0];
  EXPECT_EQ(plan.setNames, (std::vector<std::string>{"Install_", "ScheduleUpdate"}));
  // Every Install_ section comes before the plain Install ones, and each $(LANGUAGE) line gives
  // ENGLISH, then FRENCH.
  EXPECT_EQ(Sections(plan),
            (std::vector<std::string>{"Install_", "Install_\\ENGLISH", "Install_\\FRENCH",
                                      "Install_\\Drivers", "Install_\\Drivers\\Win95",
                                      "Install_\\Drivers\\WinNT",
                                      "Install", "Install\\ENGLISH", "Install\\FRENCH"}));
  // Keys carry the section's directory and the compressed names; README, which has no extension,
  // gets "._".
  EXPECT_EQ(Keys(plan, "Install_"), (std::vector<std::string>{"Install_\\Cadrelle.ex_",
                                                              "Install_\\README._",
                                                              "Install_\\setup.ex_"}));
  EXPECT_EQ(Keys(plan, "Install_\\FRENCH"), (std::vector<std::string>{"Install_\\FRENCH\\Sornet.dl_"}));
  EXPECT_EQ(Keys(plan, "Install"), (std::vector<std::string>{"Install\\Cadrelle.exe", "Install\\README",
                                                             "Install\\setup.exe"}));
  // The source keeps the uncompressed folder and name, while the key uses the compressed ones.
  EXPECT_EQ(plan.sections[0].files[2].source, "Install\\setup.exe");
  EXPECT_TRUE(plan.sections[0].files[2].compressed);
  // Index 6 is the first plain Install section, whose files are not compressed.
  EXPECT_FALSE(plan.sections[6].files[0].compressed);  // "Install"
}

// The copy list of the scheduled client replaces "$(OS)" and adds the
// driver folders of older systems; every one of them must be there.
TEST(PlanPublication, OperatingSystemAndDriverFolders) {
  SourceListing source = {{"Install\\Drivers\\Win95", {"a.drv"}},
                          {"Install\\Drivers\\WinNT_2000", {"a.sys"}},
                          {"Install\\Drivers\\WinNT", {"b.sys"}},
                          {"Install\\Drivers\\Win2000", {"c.sys"}}};
  // Lines end in "\n" alone here, so the planner is also checked on lines without "\r".
  PublishPlan plan = PlanPublication("[ScheduleUpdate]\nInstall\\Drivers\\$(OS)=\n", {"ENGLISH"}, source);
  ASSERT_TRUE(plan.errors.empty()) << plan.errors[0];
  // $(OS) gives each driver folder of the source in this fixed order, which is not sorted name
  // order.
  EXPECT_EQ(Sections(plan), (std::vector<std::string>{"Install\\Drivers\\Win95", "Install\\Drivers\\WinNT_2000",
                                                      "Install\\Drivers\\WinNT", "Install\\Drivers\\Win2000"}));
}

struct RefusedCase {
  const char* what;
  std::string sets;
  SourceListing source;
  const char* message;  // a part of the error
};

class Refused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, WithAClearError) {
  const RefusedCase& c = GetParam();
  PublishPlan plan = PlanPublication(c.sets, {"ENGLISH"}, c.source);
  // Every case must be refused, and some error must then contain c.message.
  ASSERT_FALSE(plan.errors.empty()) << c.what;
  EXPECT_TRUE(Mentions(plan.errors, c.message)) << c.what << ": " << plan.errors[0];
}

// One compressed set; most refused cases vary only the source listing.
const std::string kOneSet = "[Install_]\nInstall_=\n";

// Each case breaks one rule. It may use a file name the planner refuses, or two names that give
// one key ("a.dll" and "a.dlx" both give "a.dl_"). It may have folders or sets that differ only in
// case, or a description that is malformed or loses a line after an empty one.
INSTANTIATE_TEST_SUITE_P(
    Names, Refused,
    ::testing::Values(
        RefusedCase{"equals sign", kOneSet, {{"Install", {"a=b.dll"}}}, "\"=\""},
        RefusedCase{"not ASCII", kOneSet, {{"Install", {"caf\xc3\xa9.txt"}}}, "printable ASCII"},
        RefusedCase{"device name", kOneSet, {{"Install", {"CON.txt"}}}, "not a safe relative path"},
        RefusedCase{"wildcard", kOneSet, {{"Install", {"a*.txt"}}}, "not a safe relative path"},
        RefusedCase{"trailing dot", kOneSet, {{"Install", {"notes."}}}, "dot or blank"},
        RefusedCase{"trailing blank", kOneSet, {{"Install", {"notes "}}}, "dot or blank"},
        RefusedCase{"same compressed name", kOneSet, {{"Install", {"a.dll", "a.dlx"}}},
                    "both be published as \"Install_\\a.dl_\""},
        RefusedCase{"no extension and one letter", kOneSet, {{"Install", {"README", "README.x"}}},
                    "both be published"},
        RefusedCase{"names differing in case", kOneSet, {{"Install", {"a.dll", "A.DLL"}}},
                    "both be published"},
        RefusedCase{"folders differing in case", kOneSet,
                    {{"Install", {"a.dll"}}, {"INSTALL", {"b.dll"}}}, "differ only in case"},
        RefusedCase{"bracket directory", "[S]\n[x=\n", {{"[x", {"a"}}}, "section header"},
        RefusedCase{"no set", "Install_=\n", {{"Install", {"a"}}}, "before the first set"},
        RefusedCase{"empty description", "", {{"Install", {"a"}}}, "names no directory set"},
        RefusedCase{"line lost after an empty line", "[Install_]\nInstall_=\n\nInstall_\\X=\n",
                    {{"Install", {"a"}}}, "never reads"},
        RefusedCase{"set twice", "[A]\nInstall_=\n[a]\nInstall=\n", {{"Install", {"a"}}},
                    "described twice"}));

TEST(PlanPublication, LanguageMustBeAPlainFolderName) {
  // An empty name, a path separator, a parent reference or an equals sign each make the language
  // unusable as a folder name.
  for (const char* language : {"", "EN\\GLISH", "..", "EN=GLISH"}) {
    PublishPlan plan = PlanPublication(kOneSet, {language}, {{"Install", {"a"}}});
    EXPECT_TRUE(Mentions(plan.errors, "language")) << language;
  }
}

TEST(PlanPublication, WarnsOfFilesInNoSetAndOfLinesWithoutFolder) {
  // Install_\Missing has no source folder and Extra is in no set; both give warnings, not errors.
  PublishPlan plan = PlanPublication("[Install_]\nInstall_=\nInstall_\\Missing=\n", {"ENGLISH"},
                                     {{"Install", {"a.dll"}}, {"Extra", {"x.txt"}}});
  EXPECT_TRUE(plan.errors.empty());
  EXPECT_TRUE(Mentions(plan.warnings, "\"Extra\" is in no directory set")) << plan.warnings.size();
  EXPECT_TRUE(Mentions(plan.warnings, "Install_\\Missing")) << plan.warnings.size();
}

TEST(PlanPublication, ADirectoryInTwoSetsIsOneSection) {
  // Set directories are compared ignoring case, so Install_ and install_ make one section under
  // the first spelling.
  PublishPlan plan = PlanPublication("[A]\nInstall_=\n[B]\ninstall_=\n", {"ENGLISH"},
                                     {{"Install", {"a.dll"}}});
  ASSERT_TRUE(plan.errors.empty());
  EXPECT_EQ(Sections(plan), (std::vector<std::string>{"Install_"}));
}

}  // namespace

namespace {

// Without a file in "Install_\Drivers" coming first, the client has no
// folder to expand "Install_\Drivers\Win95" into.
TEST(PlanPublication, ADeepDirectoryNeedsAFileInItsParentFirst) {
  // Install\Drivers exists but holds no file.
  const SourceListing source = {{"Install", {"a.dll"}},
                                {"Install\\Drivers", {}},
                                {"Install\\Drivers\\Win95", {"b.drv"}}};
  // Refused: nothing in the compressed Drivers folder would make the client create it.
  PublishPlan refused = PlanPublication("[Install_]\nInstall_=\nInstall_\\Drivers\\Win95=\n", {"ENGLISH"}, source);
  EXPECT_TRUE(Mentions(refused.errors, "needs a file in \"Install_\\Drivers\"")) << refused.errors.size();

  SourceListing withFile = source;
  withFile["Install\\Drivers"] = {"set.inf"};
  // The parent's line comes after the child's, so this is refused even though the parent now has a
  // file.
  PublishPlan wrongOrder = PlanPublication(
      "[Install_]\nInstall_=\nInstall_\\Drivers\\Win95=\nInstall_\\Drivers=\n", {"ENGLISH"}, withFile);
  EXPECT_FALSE(wrongOrder.errors.empty());
  PublishPlan accepted = PlanPublication(
      "[Install_]\nInstall_=\nInstall_\\Drivers=\nInstall_\\Drivers\\Win95=\n", {"ENGLISH"}, withFile);
  EXPECT_TRUE(accepted.errors.empty()) << accepted.errors[0];
  // Folders the copy list makes itself (all levels) are not held to it.
  PublishPlan plain = PlanPublication("[ScheduleUpdate]\nInstall\\Drivers\\Win95=\n", {"ENGLISH"}, source);
  EXPECT_TRUE(plain.errors.empty()) << plain.errors[0];
}

}  // namespace

namespace {

struct PlacementCase {
  const char* what;
  std::string sets;
  std::vector<std::string> languages;
  SourceListing source;
  // An empty list means no placement warning is expected at all.
  std::vector<std::string> missing;  // keys a warning names; none: no such warning
};

class ClientPlacement : public ::testing::TestWithParam<PlacementCase> {};

// The schedule set-up copies "ScheduleUpdate" into a new folder and
// registers Cadrelle\Cadrelle.exe there: a set that leaves it out, or its
// language's library, is published with a warning.
TEST_P(ClientPlacement, IsWarnedOfWhenTheScheduledCopyMissesIt) {
  const PlacementCase& c = GetParam();
  PublishPlan plan = PlanPublication(c.sets, c.languages, c.source);
  ASSERT_TRUE(plan.errors.empty()) << c.what << ": " << plan.errors[0];
  std::vector<std::string> named;
  // Only warnings containing "places no" are counted, so other warnings leave the count unchanged.
  for (const std::string& warning : plan.warnings)
    if (warning.find("places no") != std::string::npos) named.push_back(warning);
  ASSERT_EQ(named.size(), c.missing.size()) << c.what;
  for (const std::string& key : c.missing)
    EXPECT_TRUE(Mentions(named, "\"" + key + "\"")) << c.what << ": " << key;
}

const SourceListing kClientSource = {{"Install", {"setup.exe"}},
                                     {"Cadrelle", {"Cadrelle.exe"}},
                                     {"Cadrelle\\ENGLISH", {"gelvane.dll"}},
                                     {"Cadrelle\\FRENCH", {"gelvane.dll"}}};
// The client's program folder and its per-language library folder.
const std::string kClientSets =
    "[Install_]\nInstall_=\n[ScheduleUpdate]\nCadrelle=\nCadrelle\\$(LANGUAGE)=\n";

// The cases cover full placement, set names in another case, no schedule set, the installer's
// folder instead, a missing language line, a language without its library, and a source without
// the program.
INSTANTIATE_TEST_SUITE_P(
    Sets, ClientPlacement,
    ::testing::Values(
        PlacementCase{"the client's folders", kClientSets, {"ENGLISH", "FRENCH"}, kClientSource, {}},
        PlacementCase{"set name in another case", "[Install_]\nInstall_=\n[scheduleupdate]\n"
                      "cadrelle=\ncadrelle\\$(LANGUAGE)=\n", {"ENGLISH"}, kClientSource, {}},
        PlacementCase{"no schedule set", "[Install_]\nInstall_=\n[Other]\nCadrelle=\n",
                      {"ENGLISH"}, kClientSource, {}},
        PlacementCase{"the installer's folder instead",
                      "[Install_]\nInstall_=\n[ScheduleUpdate]\nInstall=\n",
                      {"ENGLISH"},
                      {{"Install", {"setup.exe", "Cadrelle.exe"}},
                       {"Install\\ENGLISH", {"gelvane.dll"}}},
                      {"Cadrelle\\Cadrelle.exe", "Cadrelle\\ENGLISH\\gelvane.dll"}},
        PlacementCase{"without the language folder", "[Install_]\nInstall_=\n[ScheduleUpdate]\nCadrelle=\n",
                      {"ENGLISH"}, kClientSource, {"Cadrelle\\ENGLISH\\gelvane.dll"}},
        PlacementCase{"a language without its library", kClientSets, {"ENGLISH", "GERMAN"},
                      kClientSource, {"Cadrelle\\GERMAN\\gelvane.dll"}},
        PlacementCase{"the program missing from the source", kClientSets, {"ENGLISH"},
                      {{"Install", {"setup.exe"}},
                       {"Cadrelle", {"readme.txt"}},
                       {"Cadrelle\\ENGLISH", {"gelvane.dll"}}},
                      {"Cadrelle\\Cadrelle.exe"}}));

}  // namespace
