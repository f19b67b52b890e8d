// Whether a level of the private folder that was already there is the
// client's: a table over what the system reports of it. Wine reports one
// owner for every file and keeps no lists, so the decision is shown here on
// the descriptor texts a real Windows gives.
#include "env/level_judgement.h"

#include <gtest/gtest.h>

namespace {

using env::LevelVerdict;

const std::string kPrivate = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

TEST(LevelJudgement, OwnerAndListDecide) {
  const std::set<std::string> trusted = env::ElevatedOwners();
  struct Case {
    const char* what;
    std::string sddl;
    LevelVerdict expected;
  } cases[] = {
      {"the client's, as made", "O:BA" + kPrivate, LevelVerdict::Own},
      {"SYSTEM's", "O:SY" + kPrivate, LevelVerdict::Own},
      {"entries in the other order", "O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)", LevelVerdict::Own},
      {"full access in numbers", "O:BAD:PAI(A;OICI;0x1f01ff;;;SY)(A;OICI;0x1f01ff;;;BA)", LevelVerdict::Own},
      {"owner as a SID text", "O:S-1-5-32-544" + kPrivate, LevelVerdict::Own},
      {"a user's folder with the private list", "O:S-1-5-21-1-2-3-1001" + kPrivate, LevelVerdict::Foreign},
      {"a user's folder", "O:S-1-5-21-1-2-3-1001D:AI(A;OICIID;FA;;;S-1-5-21-1-2-3-1001)", LevelVerdict::Foreign},
      {"an administrator's account (XP, before the owner was named)", "O:S-1-5-21-1-2-3-500" + kPrivate, LevelVerdict::Foreign},
      {"Administrators', list not protected", "O:BAD:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", LevelVerdict::PutBack},
      {"Administrators', Users may write", "O:BA" + kPrivate + "(A;OICI;0x1301bf;;;BU)", LevelVerdict::PutBack},
      {"Administrators', inherited entries", "O:BAD:AI(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;OICIID;0x1200a9;;;BU)", LevelVerdict::PutBack},
      {"Administrators', a deny entry", "O:BAD:P(D;OICI;FA;;;WD)(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", LevelVerdict::PutBack},
      {"Administrators', read only for SYSTEM", "O:BAD:P(A;OICI;FR;;;SY)(A;OICI;FA;;;BA)", LevelVerdict::PutBack},
      {"Administrators', not inherited below", "O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)", LevelVerdict::PutBack},
      {"Administrators', no list at all", "O:BA", LevelVerdict::PutBack},
      {"no owner", kPrivate, LevelVerdict::Foreign},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto facts = env::ParseDescriptorText(c.sddl);
    ASSERT_TRUE(facts) << c.sddl;
    EXPECT_EQ(env::JudgeExistingLevel(*facts, trusted), c.expected) << c.sddl;
  }
}

TEST(LevelJudgement, ALinkAFileOrAnUnreadableLevelIsNeverTaken) {
  auto facts = env::ParseDescriptorText("O:BA" + kPrivate);
  ASSERT_TRUE(facts);
  const std::set<std::string> trusted = env::ElevatedOwners();
  EXPECT_EQ(env::JudgeExistingLevel(*facts, trusted), LevelVerdict::Own);
  env::LevelFacts link = *facts, file = *facts, unreadable = *facts;
  link.link = true;
  file.folder = false;
  unreadable.readable = false;
  EXPECT_EQ(env::JudgeExistingLevel(link, trusted), LevelVerdict::Foreign);
  EXPECT_EQ(env::JudgeExistingLevel(file, trusted), LevelVerdict::Foreign);
  EXPECT_EQ(env::JudgeExistingLevel(unreadable, trusted), LevelVerdict::Foreign);
  EXPECT_EQ(env::JudgeExistingLevel(env::LevelFacts{}, trusted), LevelVerdict::Foreign);
}

// The owner of the system's Windows folder (TrustedInstaller from Vista on)
// is one only the system can give; a system that reports one owner for
// every file names that one there, and its levels are then judged by list.
TEST(LevelJudgement, TheWindowsFoldersOwnerIsTrustedToo) {
  const std::string installer = "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
  std::set<std::string> trusted = env::ElevatedOwners();
  auto facts = env::ParseDescriptorText("O:" + installer + kPrivate);
  ASSERT_TRUE(facts);
  EXPECT_EQ(env::JudgeExistingLevel(*facts, trusted), LevelVerdict::Foreign);
  trusted.insert(installer);
  EXPECT_EQ(env::JudgeExistingLevel(*facts, trusted), LevelVerdict::Own);
}

TEST(LevelJudgement, TextsTheSystemDoesNotWriteAreRefused) {
  for (const char* text : {"X:BA", "O", "D:P(A;OICI;FA;;SY)", "D:P(A;OICI;FA;;;SY"})
    EXPECT_FALSE(env::ParseDescriptorText(text)) << text;
  auto parsed = env::ParseDescriptorText("O:BAG:SYD:P(A;OICI;FA;;;SY)S:(ML;OICI;NWNRNX;;;HI)");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->owner, "BA");
  EXPECT_TRUE(parsed->protectedList);
  EXPECT_EQ(parsed->entries, (std::vector<env::AccessEntry>{{"A", "OICI", "FA", "SY"}}));
}

}  // namespace
