// The maker's key pair, the signature and the digests of a signed
// publication, each checked against Debian's openssl and sha256sum on the
// command line: tools that are not ours.
#include "signing.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include "catalogue/catalogue_index.h"
#include "server_tree.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using publisher_testing::MspackExpand;
using publisher_testing::ReadText;
using publisher_testing::WriteText;

// Runs a shell command; its standard output, and its exit status.
std::string Shell(const std::string& command, int* status = nullptr) {
  std::string output;
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  const int code = ::pclose(pipe);
  if (status) *status = WEXITSTATUS(code);
  return output;
}

class Signing : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/publisher-signing-XXXXXX";
    root_ = mkdtemp(pattern);
    WriteText(root_ / "source/Install/setup.exe", std::string(6000, 'S') + "setup");
    WriteText(root_ / "source/Install/ENGLISH/Sornet.dll", std::string(3000, 'P') + "plug-in");
    WriteText(root_ / "source/Install/readme.txt", "read me\r\n");
    sets_ = "[Install_]\r\nInstall_=\r\nInstall_\\$(LANGUAGE)=\r\n";
  }
  void TearDown() override { fs::remove_all(root_); }

  publisher::PublishResult Publish(
      std::optional<fs::path> key,
      const std::function<void(publisher::PublishOptions&)>& change = {}) {
    publisher::PublishOptions options;
    options.source = root_ / "source";
    options.setsText = sets_;
    options.output = root_ / "server";
    options.catalogueVersion = "1.0.0.0";
    options.catalogueTime = 133000000000000000ull;
    options.signingKey = std::move(key);
    if (change) change(options);
    return publisher::Publish(options);
  }
  void MakeKey() {
    std::string error;
    ASSERT_TRUE(publisher::MakeKeyPair(root_ / "maker.pem", root_ / "maker.key", error)) << error;
  }

  fs::path root_;
  std::string sets_;
};

TEST_F(Signing, TheKeyPairIsWhatOpensslReads) {
  MakeKey();
  int status = -1;
  Shell("openssl rsa -check -noout -in " + (root_ / "maker.pem").string(), &status);
  EXPECT_EQ(status, 0) << "openssl does not take the private key";
  EXPECT_NE(Shell("openssl rsa -text -noout -in " + (root_ / "maker.pem").string())
                .find("Private-Key: (3072 bit"),
            std::string::npos);
  // openssl's own PUBLICKEYBLOB of the same key, byte for byte.
  Shell("openssl rsa -pubout -outform MSBLOB -in " + (root_ / "maker.pem").string() + " -out " +
        (root_ / "openssl.key").string());
  const std::string ours = ReadText(root_ / "maker.key");
  EXPECT_EQ(ours.size(), 20u + 384u);
  EXPECT_EQ(ours, ReadText(root_ / "openssl.key"));
  // Only its owner may read the private key.
  struct stat info{};
  ASSERT_EQ(::stat((root_ / "maker.pem").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(Signing, AnExistingPrivateKeyIsNeverReplaced) {
  WriteText(root_ / "maker.pem", "the maker's old key");
  std::string error;
  EXPECT_FALSE(publisher::MakeKeyPair(root_ / "maker.pem", root_ / "maker.key", error));
  EXPECT_NE(error.find("exists"), std::string::npos);
  EXPECT_EQ(ReadText(root_ / "maker.pem"), "the maker's old key");
  EXPECT_FALSE(fs::exists(root_ / "maker.key"));
}

TEST_F(Signing, ThePublicKeyOfAKeyOpensslMade) {
  Shell("openssl genrsa -out " + (root_ / "openssl.pem").string() + " 3072");
  std::string error;
  ASSERT_TRUE(publisher::ExportPublicKey(root_ / "openssl.pem", root_ / "ours.key", error)) << error;
  Shell("openssl rsa -pubout -outform MSBLOB -in " + (root_ / "openssl.pem").string() + " -out " +
        (root_ / "theirs.key").string());
  EXPECT_EQ(ReadText(root_ / "ours.key"), ReadText(root_ / "theirs.key"));
}

TEST_F(Signing, ASignedPublicationVerifiesWithOpensslAndListsEveryDigest) {
  MakeKey();
  auto result = Publish(root_ / "maker.pem");
  ASSERT_TRUE(result.published) << (result.errors.empty() ? "" : result.errors[0]);
  const fs::path server = root_ / "server";
  ASSERT_EQ(fs::file_size(server / "versions.sig"), 384u);
  Shell("openssl rsa -pubout -in " + (root_ / "maker.pem").string() + " -out " +
        (root_ / "public.pem").string());
  int status = -1;
  const std::string verified =
      Shell("openssl dgst -sha256 -verify " + (root_ / "public.pem").string() + " -signature " +
                (server / "versions.sig").string() + " " + (server / "versions.in_").string(),
            &status);
  EXPECT_EQ(status, 0) << verified;
  EXPECT_NE(verified.find("Verified OK"), std::string::npos);

  // Every file served but the catalogue and its signature has its sha256sum.
  auto catalogue = catalogue::CatalogueIndex::FromText(MspackExpand(server / "versions.in_", root_ / "v.ini"));
  std::string problem;
  auto digests = catalogue::DigestTable::FromCatalogue(catalogue, problem);
  EXPECT_TRUE(problem.empty()) << problem;
  size_t served = 0;
  for (const auto& entry : fs::recursive_directory_iterator(server)) {
    if (!entry.is_regular_file()) continue;
    std::string key = entry.path().lexically_relative(server).string();
    if (key == "versions.in_" || key == "versions.sig") continue;
    for (char& c : key)
      if (c == '/') c = '\\';
    ++served;
    auto digest = digests.Find(key);
    ASSERT_TRUE(digest) << key;
    EXPECT_EQ(catalogue::DigestText(*digest),
              Shell("sha256sum " + entry.path().string()).substr(0, 64))
        << key;
  }
  EXPECT_EQ(served, 4u);  // directories.in_ and the three components
  EXPECT_EQ(digests.size(), served);
  // The selection reads only the sets the map names; the digests are not one.
  EXPECT_EQ(catalogue.Value("Install_", "Install_\\setup.ex_").has_value(), true);
}

TEST_F(Signing, WithoutAKeyNothingChanges) {
  auto result = Publish(std::nullopt);
  ASSERT_TRUE(result.published);
  EXPECT_FALSE(fs::exists(root_ / "server" / "versions.sig"));
  EXPECT_EQ(result.catalogueText.find("[SHA-256]"), std::string::npos);
}

TEST_F(Signing, AKeyThatDoesNotServeRefusesThePublicationAndKeepsTheTree) {
  MakeKey();
  ASSERT_TRUE(Publish(root_ / "maker.pem").published);
  const std::string before = ReadText(root_ / "server" / "versions.in_");
  Shell("openssl genrsa -out " + (root_ / "small.pem").string() + " 1024");
  WriteText(root_ / "text.pem", "-----BEGIN PRIVATE KEY-----\nnot a key\n-----END PRIVATE KEY-----\n");
  for (const char* name : {"missing.pem", "text.pem", "small.pem", "maker.key"}) {
    auto result = Publish(root_ / name);
    EXPECT_FALSE(result.published) << name;
    ASSERT_FALSE(result.errors.empty()) << name;
    EXPECT_EQ(ReadText(root_ / "server" / "versions.in_"), before) << name;
  }
}

TEST_F(Signing, ADirectoryNamedLikeASignedSectionIsRefused) {
  MakeKey();
  for (const char* name : {"SHA-256", "Expiry", "EXPIRY", "Publication", "Patches", "patches"}) {
    SCOPED_TRACE(name);
    WriteText(root_ / "source" / name / "x.txt", "x");
    const std::string before = sets_;
    sets_ += std::string(name) + "=\r\n";
    auto result = Publish(root_ / "maker.pem");
    EXPECT_FALSE(result.published);
    sets_ = before;
    fs::remove_all(root_ / "source" / name);
  }
}

TEST_F(Signing, ASignedCatalogueExpiresAfterItsValidDays) {
  MakeKey();
  const uint64_t published = 134416237200000000ull;  // 2026-12-13 08:22 UTC
  struct Case {
    unsigned days;
    const char* expires;
  } cases[] = {{90, "2027-03-13 08:22 UTC"}, {1, "2026-12-14 08:22 UTC"}, {365, "2027-12-13 08:22 UTC"}};
  for (const auto& c : cases) {
    auto result = Publish(root_ / "maker.pem", [&](publisher::PublishOptions& options) {
      options.validDays = c.days;
      options.publishedAt = published;
    });
    ASSERT_TRUE(result.published) << c.days;
    auto catalogue =
        catalogue::CatalogueIndex::FromText(MspackExpand(root_ / "server" / "versions.in_", root_ / "v.ini"));
    std::string problem;
    auto expiry = catalogue::CatalogueExpiry(catalogue, problem);
    ASSERT_TRUE(expiry) << problem;
    EXPECT_EQ(catalogue::FileTimeText(*expiry), c.expires);
  }
  // Zero days would publish a catalogue no client takes.
  auto refused = Publish(root_ / "maker.pem", [](publisher::PublishOptions& options) { options.validDays = 0; });
  EXPECT_FALSE(refused.published);
  // Unsigned catalogues carry no expiry: nothing checks them.
  auto plain = Publish(std::nullopt);
  ASSERT_TRUE(plain.published);
  EXPECT_EQ(plain.catalogueText.find("[Expiry]"), std::string::npos);
}

// The product and channel are signed in; the defaults name the product's
// release channel, the names a client takes and nothing else.
TEST_F(Signing, ASignedCatalogueNamesItsProductAndChannel) {
  MakeKey();
  struct Case {
    std::function<void(publisher::PublishOptions&)> change;
    const char* product;
    const char* channel;
  } cases[] = {
      {{}, catalogue::kDefaultProduct, catalogue::kDefaultChannel},
      {[](publisher::PublishOptions& o) { o.channel = "beta"; }, catalogue::kDefaultProduct, "beta"},
      {[](publisher::PublishOptions& o) { o.product = "other.scanner"; }, "other.scanner",
       catalogue::kDefaultChannel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.product) + "/" + c.channel);
    auto result = Publish(root_ / "maker.pem", c.change);
    ASSERT_TRUE(result.published);
    auto catalogue =
        catalogue::CatalogueIndex::FromText(MspackExpand(root_ / "server" / "versions.in_", root_ / "v.ini"));
    std::string problem;
    auto publication = catalogue::CataloguePublication(catalogue, problem);
    ASSERT_TRUE(publication) << problem;
    EXPECT_EQ(publication->product, c.product);
    EXPECT_EQ(publication->channel, c.channel);
    // In the signed bytes: the signature over versions.in_ still holds.
    Shell("openssl rsa -in " + (root_ / "maker.pem").string() + " -pubout -out " +
          (root_ / "public.pem").string());
    int status = -1;
    Shell("openssl dgst -sha256 -verify " + (root_ / "public.pem").string() + " -signature " +
              (root_ / "server" / "versions.sig").string() + " " + (root_ / "server" / "versions.in_").string(),
          &status);
    EXPECT_EQ(status, 0);
  }
  for (const char* bad : {"", "two words", "a=b", "r\xe9lease"}) {
    auto refused = Publish(root_ / "maker.pem", [&](publisher::PublishOptions& o) { o.channel = bad; });
    EXPECT_FALSE(refused.published) << bad;
  }
  auto plain = Publish(std::nullopt);
  ASSERT_TRUE(plain.published);
  EXPECT_EQ(plain.catalogueText.find("[Publication]"), std::string::npos);
}

// The command line: --product and --channel reach the catalogue, need
// --sign-with, and the usage states their defaults.
TEST_F(Signing, TheCommandLineTakesProductAndChannel) {
  MakeKey();
  const fs::path publisher = fs::read_symlink("/proc/self/exe").parent_path() / "publisher";
  ASSERT_TRUE(fs::exists(publisher)) << publisher;
  WriteText(root_ / "sets.ini", sets_);
  const std::string tree = " " + (root_ / "source").string() + " " + (root_ / "sets.ini").string() +
                           " " + (root_ / "server").string();
  int status = -1;
  Shell(publisher.string() + " --sign-with " + (root_ / "maker.pem").string() +
            " --product other.scanner --channel beta" + tree,
        &status);
  ASSERT_EQ(status, 0);
  std::string problem;
  auto publication = catalogue::CataloguePublication(
      catalogue::CatalogueIndex::FromText(MspackExpand(root_ / "server" / "versions.in_", root_ / "v.ini")),
      problem);
  ASSERT_TRUE(publication) << problem;
  EXPECT_EQ(publication->product, "other.scanner");
  EXPECT_EQ(publication->channel, "beta");

  const std::string before = ReadText(root_ / "server" / "versions.in_");
  Shell(publisher.string() + " --channel beta" + tree, &status);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(ReadText(root_ / "server" / "versions.in_"), before);

  const std::string usage = Shell("(" + publisher.string() + " --help 2>&1)");
  EXPECT_NE(usage.find(std::string("--product: default ") + catalogue::kDefaultProduct), std::string::npos)
      << usage;
  EXPECT_NE(usage.find(std::string("--channel: default ") + catalogue::kDefaultChannel), std::string::npos)
      << usage;
}

}  // namespace
