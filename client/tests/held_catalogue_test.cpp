// The server's catalogue between its signature check and its expansion:
// held against every other writer, so that the expansion reads the bytes
// that were checked; let go when it is refused.
#include "client/held_catalogue.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "install/expand_catalogue.h"
#include "szdd.h"
#include "testing/file_holder.h"
#include "testing/scratch.h"
#include "testing/signing_test_key.h"
#include "win32/files.h"
#include "win32/held_files.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

constexpr const char kChecked[] = "[Root]\r\nversions.ini=2.0.0.0;1;0;       0\r\n";
constexpr const char kForged[] = "[Root]\r\nversions.ini=9.0.0.0;1;0;       0\r\n";

std::string Compressed(const std::string& text) {
  std::vector<uint8_t> packed = szdd::Compress(std::vector<uint8_t>(text.begin(), text.end()), 'i');
  return std::string(packed.begin(), packed.end());
}

class HeldCatalogue : public ::testing::Test {
 protected:
  HeldCatalogue() : report_(scratch_.Path("quorvex.log")) {
    report_.SetQuiet(true);
    work_ = scratch_.Path("work") + "\\";
    ::CreateDirectoryA(work_.c_str(), nullptr);
    run_.SetLanguage("ENGLISH");
    run_.SetWorkFolder(work_);
    run_.SetInstallFolder(scratch_.Path("client") + "\\");
    trust_.source = client::CatalogueTrust::Source::BuiltIn;
    trust_.keys = {testing_support::TestPublicKeyBlob()};
  }
  ~HeldCatalogue() override { win32::HeldDownloads().ReleaseAll(); }

  // The catalogue as served, with the signature over `signedBytes`.
  void Serve(const std::string& catalogueBytes, const std::string& signedBytes) {
    ASSERT_TRUE(WriteFileBytes(Catalogue(), catalogueBytes));
    std::vector<uint8_t> signature = testing_support::SignWithTestKey(signedBytes);
    ASSERT_FALSE(signature.empty());
    ASSERT_TRUE(WriteFileBytes(work_ + "versions.sig", std::string(signature.begin(), signature.end())));
  }
  std::string Catalogue() const { return work_ + "versions.in_"; }
  bool Expand() {
    return install::ExpandCatalogueFile(run_, "versions.in_", [](DWORD) { return false; }, report_);
  }
  std::string EventLog() const { return ReadFileBytes(scratch_.Path("quorvex.log")); }

  testing_support::ScratchFolder scratch_;
  transfer::ErrorReport report_;
  std::string work_;
  env::RunEnvironment run_;
  client::CatalogueTrust trust_;
};

// Between the check and the expansion nobody can write, replace or delete
// the catalogue, and the expansion reads exactly what was checked.
TEST_F(HeldCatalogue, FromItsCheckToItsExpansionNoOtherWriterChangesIt) {
  const std::string served = Compressed(kChecked);
  ASSERT_NO_FATAL_FAILURE(Serve(served, served));
  ASSERT_TRUE(client::HoldCheckedCatalogue(trust_, work_, report_)) << EventLog();
  EXPECT_TRUE(win32::HeldDownloads().IsHeld(Catalogue()));

  // Another program's open for writing, and ours, both fail.
  EXPECT_EQ(testing_support::OpenForWritingElsewhere(Catalogue()),
            static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(WriteFileBytes(Catalogue(), Compressed(kForged)));
  // Nor can a forged file take its name, or the name be freed.
  const std::string forged = work_ + "forged.in_";
  ASSERT_TRUE(WriteFileBytes(forged, Compressed(kForged)));
  EXPECT_FALSE(::MoveFileExA(forged.c_str(), Catalogue().c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(::DeleteFileA(Catalogue().c_str()));

  ASSERT_TRUE(Expand()) << EventLog();
  EXPECT_EQ(ReadFileBytes(work_ + "versions.ini"), kChecked);
  EXPECT_EQ(ReadFileBytes(Catalogue()), served);
  // The expansion took the hold and let it go: the clean-up can delete it.
  EXPECT_FALSE(win32::HeldDownloads().IsHeld(Catalogue()));
  EXPECT_EQ(testing_support::OpenForWritingElsewhere(Catalogue()), 0u);
}

// A refused catalogue is not held: nothing keeps the clean-up from it.
TEST_F(HeldCatalogue, ARefusedCatalogueIsLetGo) {
  ASSERT_NO_FATAL_FAILURE(Serve(Compressed(kForged), Compressed(kChecked)));
  EXPECT_FALSE(client::HoldCheckedCatalogue(trust_, work_, report_));
  EXPECT_NE(EventLog().find("the signature does not match the catalogue"), std::string::npos)
      << EventLog();
  EXPECT_FALSE(win32::HeldDownloads().IsHeld(Catalogue()));
  EXPECT_EQ(testing_support::OpenForWritingElsewhere(Catalogue()), 0u);
}

// A catalogue another program holds without sharing (as a writer would)
// cannot be held, and so is not checked: what the check read could change
// before the expansion.
TEST_F(HeldCatalogue, ACatalogueHeldElsewhereWithoutSharingIsRefused) {
  const std::string served = Compressed(kChecked);
  ASSERT_NO_FATAL_FAILURE(Serve(served, served));
  {
    testing_support::FileHolder writer(Catalogue(), 0);
    ASSERT_TRUE(writer.Holding());
    EXPECT_FALSE(client::HoldCheckedCatalogue(trust_, work_, report_));
  }
  EXPECT_NE(EventLog().find("could not be held for its check"), std::string::npos) << EventLog();
  EXPECT_FALSE(win32::HeldDownloads().IsHeld(Catalogue()));
}

}  // namespace
