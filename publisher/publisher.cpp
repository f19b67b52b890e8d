// publisher: writes the update server's tree from a folder of component
// files and a description of the directory sets.
//   publisher [options] SOURCE SETS OUTPUT
//     SOURCE   the component files as they are installed (Install\setup.exe, ...)
//     SETS     the directory sets, in the form of directories.ini
//     OUTPUT   the server's folder; replaced as a whole
//   --language NAME   a value of $(LANGUAGE) (repeatable; default ENGLISH)
//   --version V       version of the catalogue as a whole (default NA)
//   --time FILETIME   its time stamp (default: now, or SOURCE_DATE_EPOCH)
//   --sign-with KEY   the maker's private key (PEM, RSA): the catalogue then
//                     lists every file's SHA-256 and versions.sig signs it
//   --valid-days N    a signed catalogue expires N days after publication
//                     (default 90): publish again before then
//   --product ID      the product a signed catalogue is for (default
//                     quorvex.printer) and
//   --channel NAME    its channel (default release): a client built for
//                     another product or channel (QV_PRODUCT, QV_CHANNEL)
//                     refuses the catalogue
//   --history DIR     where earlier publications are kept for patches
//                     (default OUTPUT.history)
//   --keep N          how many of them (default 3; 0 keeps none): a signed
//                     catalogue lists patches from each to every file that
//                     changed (Debian's bsdiff must be on the PATH)
//   publisher --make-key PRIVATE.pem PUBLIC.key
//     a new RSA 3072 key pair; PUBLIC.key is what the client is built with
//     (QV_MAKER_KEYS), or what installations keep as "maker.key" beside their
//     versions.ini
//   publisher --public-key PRIVATE.pem PUBLIC.key
//     the public key of an existing private key, in that form
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "server_tree.h"
#include "signing.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: publisher [--language NAME]... [--version V] [--time FILETIME] [--sign-with KEY]\n"
               "                 [--valid-days N] [--product ID] [--channel NAME]\n"
               "                 [--history DIR] [--keep N]\n"
               "                 SOURCE SETS OUTPUT\n"
               "       publisher --make-key PRIVATE.pem PUBLIC.key\n"
               "       publisher --public-key PRIVATE.pem PUBLIC.key\n"
               "  --valid-days: default 90; --product: default %s; --channel: default %s\n"
               "  --history: default OUTPUT.history; --keep: default %u\n",
               catalogue::kDefaultProduct, catalogue::kDefaultChannel, publisher::kDefaultKeptVersions);
  return 2;
}

bool ParseNumber(const std::string& text, uint64_t& value) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 19)
    return false;
  value = std::stoull(text);
  return true;
}

}  // namespace

// --make-key and --public-key.
int KeyCommand(const std::string& command, const char* privatePath, const char* publicPath) {
  std::string error;
  const bool done = command == "--make-key"
                        ? publisher::MakeKeyPair(privatePath, publicPath, error)
                        : publisher::ExportPublicKey(privatePath, publicPath, error);
  if (!done) {
    std::fprintf(stderr, "publisher: %s\n", error.c_str());
    return 1;
  }
  if (command == "--make-key")
    std::printf("made %s (keep it secret) and %s (ship it as maker.key)\n", privatePath, publicPath);
  else
    std::printf("wrote %s (ship it as maker.key)\n", publicPath);
  return 0;
}

int main(int argc, char** argv) {
  if (argc >= 2 && (std::string(argv[1]) == "--make-key" || std::string(argv[1]) == "--public-key")) {
    if (argc != 4) return Usage();
    return KeyCommand(argv[1], argv[2], argv[3]);
  }
  publisher::PublishOptions options;
  std::vector<std::string> languages, positional;
  bool productGiven = false, channelGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "--language") {
      const char* v = value();
      if (!v) return Usage();
      languages.push_back(v);
    } else if (arg == "--version") {
      const char* v = value();
      if (!v) return Usage();
      options.catalogueVersion = v;
    } else if (arg == "--time") {
      const char* v = value();
      uint64_t time = 0;
      if (!v || !ParseNumber(v, time)) {
        std::fprintf(stderr, "publisher: --time takes a FILETIME in decimal\n");
        return 2;
      }
      options.catalogueTime = time;
    } else if (arg == "--valid-days") {
      const char* v = value();
      uint64_t days = 0;
      if (!v || !ParseNumber(v, days) || days == 0 || days > 36500) {
        std::fprintf(stderr, "publisher: --valid-days takes a number of days from 1 to 36500\n");
        return 2;
      }
      options.validDays = static_cast<unsigned>(days);
    } else if (arg == "--product" || arg == "--channel") {
      const char* v = value();
      if (!v) return Usage();
      (arg == "--product" ? options.product : options.channel) = v;
      (arg == "--product" ? productGiven : channelGiven) = true;
    } else if (arg == "--history") {
      const char* v = value();
      if (!v) return Usage();
      options.history = v;
    } else if (arg == "--keep") {
      const char* v = value();
      uint64_t kept = 0;
      if (!v || !ParseNumber(v, kept) || kept > 100) {
        std::fprintf(stderr, "publisher: --keep takes a number of earlier publications from 0 to 100\n");
        return 2;
      }
      options.keptVersions = static_cast<unsigned>(kept);
    } else if (arg == "--sign-with") {
      const char* v = value();
      if (!v) return Usage();
      options.signingKey = v;
    } else if (arg.rfind("--", 0) == 0) {
      return Usage();
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 3) return Usage();
  if ((productGiven || channelGiven) && !options.signingKey) {
    std::fprintf(stderr, "publisher: --product and --channel go with --sign-with: only a signed "
                         "catalogue carries them\n");
    return 2;
  }
  if (!languages.empty()) options.languages = languages;
  if (!options.catalogueTime) {
    uint64_t seconds = 0;
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && ParseNumber(epoch, seconds))
      options.catalogueTime = 116444736000000000ull + seconds * 10000000ull;
  }
  options.source = positional[0];
  options.output = positional[2];
  std::ifstream sets(positional[1], std::ios::binary);
  if (!sets) {
    std::fprintf(stderr, "publisher: cannot read the directory sets %s\n", positional[1].c_str());
    return 1;
  }
  options.setsText.assign(std::istreambuf_iterator<char>(sets), std::istreambuf_iterator<char>());

  publisher::PublishResult result = publisher::Publish(options);
  for (const std::string& warning : result.warnings)
    std::fprintf(stderr, "publisher: warning: %s\n", warning.c_str());
  for (const std::string& error : result.errors)
    std::fprintf(stderr, "publisher: error: %s\n", error.c_str());
  if (!result.published) {
    std::fprintf(stderr, "publisher: nothing published; %s is as it was\n", positional[2].c_str());
    return 1;
  }
  std::printf("published %zu files (%llu bytes as served) to %s%s\n", result.fileCount,
              static_cast<unsigned long long>(result.serverBytes), positional[2].c_str(),
              options.signingKey ? ", signed" : "");
  if (result.patchCount)
    std::printf("with %zu patches (%llu bytes) from earlier publications\n", result.patchCount,
                static_cast<unsigned long long>(result.patchBytes));
  return 0;
}
