// The selection reads each catalogue once into an index. Here it runs
// against the literal form, which looks every key up in the files again, on
// many generated catalogues; every output must agree byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/catalogue_reader.h"
#include "catalogue/catalogue_writer.h"
#include "catalogue/entry_decision.h"
#include "catalogue/tests/catalogue_generator.h"
#include "catalogue/update_selection.h"
#include "testing/scratch.h"

namespace catalogue {
namespace {

// Reference form of the selection: it reads the group's directory list, writes a section header
// per accepted directory, reads that section's keys from the server catalogue and hands each
// accepted key to CompareCatalogueEntry, which looks the key up in both files again. Unsafe
// directories and keys are skipped and reported in walk order, so the fast form must report in the
// same order. The result is true once any key was selected.
bool LiteralSelectComponents(const env::RunEnvironment& environment, const std::string& merged,
                             TextList& selected, const std::string& group, int64_t& total,
                             const UnsafePathReport& report) {
  const std::string server = environment.WorkFolder() + "versions.ini";
  const std::string local = environment.InstallFolder() + "versions.ini";
  TextList directories;
  if (!ReadDirectoryList(group, environment.WorkFolder() + "directories.ini",
                         environment.Language(), directories))
    return false;
  bool any = false;
  for (const auto& directory : directories) {
    if (!AcceptPath(directory, report)) continue;
    // The header goes out before the section's keys are read, so a listed directory with no
    // section on the server still leaves its header line in the merged catalogue.
    AppendCatalogueLine(merged, SectionHeaderLine(directory));
    TextList keys;
    ReadSectionKeys(directory, server, keys);
    for (const auto& key : keys) {
      if (!AcceptKey(key, directory, report)) continue;
      if (CompareCatalogueEntry(server, local, directory, key, total, environment.CopyLogFile(),
                                merged)) {
        selected.push_back(key);
        any = true;
      }
    }
  }
  return any;
}

// Same walk with no comparison: the accepted keys of each accepted directory are appended to list
// in the order ReadSectionKeys gives them.
void LiteralListComponentFiles(const std::string& folder, TextList& list, const std::string& group,
                               const std::string& language, const UnsafePathReport& report) {
  TextList directories;
  if (!ReadDirectoryList(group, folder + "directories.ini", language, directories)) return;
  for (const auto& directory : directories) {
    if (!AcceptPath(directory, report)) continue;
    TextList keys;
    ReadSectionKeys(directory, folder + "versions.ini", keys);
    for (const auto& key : keys)
      if (AcceptKey(key, directory, report)) list.push_back(key);
  }
}

// Builds a random directories.ini: sometimes an unrelated [Other] set comes first; the group
// header gets random letter case; then a Pick(6) count of entries, each $(LANGUAGE) or a name from
// sections, with or without "=", with the occasional blank line that ends the set before its last
// entries.
std::string DirectoryMap(testing::CatalogueGenerator& generate,
                         const std::vector<std::string>& sections) {
  std::string text;
  if (generate.Chance(20)) text += "[Other]\r\nInstall=\r\n";
  text += "[" + generate.RandomCase("install_") + "]" + generate.LineEnd();
  int count = generate.Pick(6);
  for (int i = 0; i < count; ++i) {
    std::string directory = generate.Chance(10) ? "$(LANGUAGE)" : generate.Name(sections);
    if (generate.Chance(60)) directory += "=";
    text += directory + generate.LineEnd();
    if (generate.Chance(5)) text += generate.LineEnd();  // ends the set early
  }
  // A second section with the group's name follows the first, so both forms must stop at the first
  // match.
  if (generate.Chance(15)) text += "[install_]\r\nrepeated=\r\n";  // never read
  return text;
}

// Every output one run can produce, so the fast and literal runs can be compared field by field.
struct RunResult {
  bool any = false;
  TextList selected;
  int64_t total = 0;
  std::string merged;
  std::string copyLog;
  std::vector<std::string> reported;
  TextList listed;
};

TEST(SelectionDifferential, IndexedSelectionEqualsTheLiteralOne) {
  testing_support::ScratchFolder scratch;
  const std::string work = scratch.Path("work") + "\\";
  const std::string install = scratch.Path("install") + "\\";
  ASSERT_TRUE(::CreateDirectoryA(work.c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryA(install.c_str(), nullptr));
  const std::vector<std::string> sections = {"install", "system", "english", "drivers\\win95",
                                             "..\\up", ""};
  const std::vector<std::string> keys = {"setup.exe", "a.dll",        "b.dll", "readme.txt",
                                         "..\\evil.dll", "sub\\c.dll", "c:x"};
  int selectedSomething = 0;
  for (unsigned seed = 1; seed <= 250; ++seed) {
    testing::CatalogueGenerator generate(seed);
    ASSERT_TRUE(testing_support::WriteFileBytes(work + "directories.ini", DirectoryMap(generate, sections)));
    ASSERT_TRUE(testing_support::WriteFileBytes(work + "versions.ini", generate.Catalogue(sections, keys)));
    ::DeleteFileA((install + "versions.ini").c_str());
    if (generate.Chance(85)) {
      ASSERT_TRUE(testing_support::WriteFileBytes(install + "versions.ini",
                                                  generate.Catalogue(sections, keys)));
    }

    // Both letter cases of the language are drawn, so the expansion of $(LANGUAGE) is checked
    // against sections named in either case.
    const std::string language = generate.Chance(50) ? "english" : "ENGLISH";
    RunResult results[2];
    for (int literal = 0; literal < 2; ++literal) {
      RunResult& r = results[literal];
      // Each form gets its own output files, deleted first, so each run starts with no file and
      // the bytes compared are that run's alone.
      const std::string merged = scratch.Path(literal ? "literal-tempvers.ini" : "fast-tempvers.ini");
      const std::string copyLog = scratch.Path(literal ? "literal-webcopy.log" : "fast-webcopy.log");
      ::DeleteFileA(merged.c_str());
      ::DeleteFileA(copyLog.c_str());
      env::RunEnvironment environment;
      environment.SetWorkFolder(work);
      environment.SetInstallFolder(install);
      environment.SetLanguage(language);
      environment.SetCopyLogFile(copyLog);
      UnsafePathReport report = [&r](const std::string& path) { r.reported.push_back(path); };
      // The total starts at 7, not 0, so both forms must add to a running total rather than reset
      // it.
      r.total = 7;
      r.any = literal ? LiteralSelectComponents(environment, merged, r.selected, "Install_", r.total, report)
                      : SelectComponents(environment, merged, r.selected, "Install_", r.total, report);
      r.merged = testing_support::ReadFileBytes(merged);
      r.copyLog = testing_support::ReadFileBytes(copyLog);
      // The listing gets "install_" while the selection got "Install_", so the group name is
      // matched in both cases.
      if (literal)
        LiteralListComponentFiles(work, r.listed, "install_", environment.Language(), report);
      else
        ListComponentFiles(work, r.listed, "install_", environment.Language(), report);
    }
    const RunResult& fast = results[0];
    const RunResult& literal = results[1];
    ASSERT_EQ(fast.any, literal.any) << "seed " << seed;
    ASSERT_EQ(fast.selected, literal.selected) << "seed " << seed;
    ASSERT_EQ(fast.total, literal.total) << "seed " << seed;
    ASSERT_EQ(fast.merged, literal.merged) << "seed " << seed;
    ASSERT_EQ(fast.copyLog, literal.copyLog) << "seed " << seed;
    ASSERT_EQ(fast.reported, literal.reported) << "seed " << seed;
    ASSERT_EQ(fast.listed, literal.listed) << "seed " << seed;
    if (fast.any) ++selectedSomething;
  }
  // The generated catalogues must exercise both outcomes.
  EXPECT_GT(selectedSomething, 50);
  // Both bounds keep the generator honest: out of 250 seeds, more than 50 must select something
  // and more than 10 must select nothing.
  EXPECT_LT(selectedSomething, 240);
}

}  // namespace
}  // namespace catalogue
