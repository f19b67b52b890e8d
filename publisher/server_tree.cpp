/*
 * Builds a publication's server tree from a source folder. Publish lists the source and lets
 * PlanPublication choose the sections and files. It writes each file, SZDD-compressed or as it is,
 * into a staging folder beside the output. Then it writes the compressed directory map and the
 * compressed catalogue, which gives each served file's version, time, size and CRC. With a signing
 * key, the catalogue also gets digest, expiry, publication and patch sections, and a signature
 * file is written. PutInPlace swaps the staging folder in only after every write succeeds, and the
 * history is recorded last.
 */
#include "server_tree.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <system_error>

#include "catalogue/catalogue_text.h"
#include "catalogue/crc32.h"
#include "catalogue/patch_list.h"
#include "file_bytes.h"
#include "patches.h"
#include "signing.h"
#include "szdd.h"
#include "catalogue/version_resource.h"

namespace fs = std::filesystem;

namespace publisher {
namespace {

// FileTimeOf adds this to the count of 100-nanosecond ticks since the system clock's epoch, which
// shifts the count to the catalogue's 1601 origin.
constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ull;

// Missing parent folders are created first, because catalogue keys can name files in subfolders. A
// failure there shows up only as the write failing. The return value is whether the flush left the
// stream good.
bool WriteAll(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::error_code ignored;
  fs::create_directories(path.parent_path(), ignored);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

// The CRC is finished by inverting the running value that started from kCrcInitial, then formatted
// as the catalogue's CRC text.
std::string CrcText(const std::vector<uint8_t>& bytes) {
  return catalogue::FormatCrcText(
      ~catalogue::Crc32Update(catalogue::kCrcInitial, bytes.data(), bytes.size()));
}

// Relative paths (catalogue keys, source files) as the catalogue writes
// them, with "\", and as this system does, with "/".
std::string WithBackslashes(const fs::path& relative) {
  std::string text = relative.string();
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

// Turns a catalogue key with backslashes back into a path under root, so "sub\a.dl_" under staging
// becomes staging/sub/a.dl_.
fs::path PathUnder(const fs::path& root, std::string relative) {
  std::replace(relative.begin(), relative.end(), '\\', '/');
  return root / relative;
}

// One catalogue value, with its fields in the order version;time;size;crc.
std::string Entry(const std::string& version, uint64_t time, uint64_t size, const std::string& crc) {
  return version + ";" + std::to_string(time) + ";" + std::to_string(size) + ";" + crc;
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A lone LF becomes CRLF, an existing CRLF stays as it is, and the text always ends in CRLF. For
// example, "a\nb" becomes "a\r\nb\r\n". Empty text stays empty.
std::string WithCrLf(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  if (!out.empty() && out.back() != '\n') out += "\r\n";
  return out;
}

// Lines that hardly compress, in a section no set names, until the
// compressed catalogue reaches the size the client accepts.
std::string Padded(const std::string& catalogue, const std::string& sectionName) {
  std::string text = catalogue;
  // A xorshift generator with a fixed seed, so the same catalogue always gets the same padding.
  uint32_t state = 2463534242u;
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // The whole text is recompressed before each line, so the loop stops at the first line count
  // that reaches kSmallestCatalogue. A catalogue that is already large enough gets no section at
  // all.
  for (int line = 0; szdd::Compress(Bytes(text), 'i').size() < kSmallestCatalogue; ++line) {
    if (line == 0) text += "[" + sectionName + "]\r\n";
    text += 'p';
    text += std::to_string(line);
    text += '=';
    for (int i = 0; i < 64; ++i) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      // Letters and digits chosen by the generator keep the lines from repeating, so they do not
      // compress away.
      text += kLetters[state % 62];
    }
    text += "\r\n";
  }
  return text;
}

// Compares path components and is true when all of outer's components begin inner. For example,
// /a/b holds /a/b/c and /a/b itself, but not /a or /a/bc.
bool IsInside(const fs::path& inner, const fs::path& outer) {
  auto o = outer.begin(), i = inner.begin();
  for (; o != outer.end(); ++o, ++i)
    if (i == inner.end() || *i != *o) return false;
  return true;
}

// Only an absent or empty folder, or a tree this tool wrote, may be
// replaced: anything else there is someone's data.
bool MayReplace(const fs::path& output, std::string& why) {
  std::error_code error;
  if (!fs::exists(output, error)) return true;
  if (!fs::is_directory(output, error)) {
    why = output.string() + " exists and is not a folder";
    return false;
  }
  // A versions.in_ at the top marks a tree that an earlier publication wrote.
  if (fs::is_empty(output, error) || fs::exists(output / "versions.in_", error)) return true;
  why = output.string() + " holds files but no versions.in_: it is not a published tree, and is left alone";
  return false;
}

// Puts the new tree in place of the old one: two renames, so the folder
// holds one complete tree or the other at every moment but the one between.
bool PutInPlace(const fs::path& staging, const fs::path& output, std::string& why) {
  std::error_code error;
  // The earlier tree is parked here. A leftover from an interrupted run is removed first, so the
  // rename finds the name free.
  const fs::path previous = output.string() + ".previous";
  fs::remove_all(previous, error);
  const bool hadTree = fs::exists(output, error);
  if (hadTree) {
    fs::rename(output, previous, error);
    if (error) {
      why = "cannot move the earlier tree aside: " + error.message();
      return false;
    }
  }
  fs::rename(staging, output, error);
  if (error) {
    why = "cannot put the new tree in place: " + error.message();
    std::error_code ignored;
    // If the new tree could not take the output's place, the earlier tree is renamed back so the
    // output holds it again.
    if (hadTree) fs::rename(previous, output, ignored);
    return false;
  }
  // The old tree is removed only once the new one is in place. An error here leaves it behind but
  // does not fail the call.
  fs::remove_all(previous, error);
  return true;
}

}  // namespace

uint64_t FileTimeOf(fs::file_time_type time) {
  // file_clock time is converted to system time, counted in 100-nanosecond ticks, then offset to
  // the 1601 origin.
  auto since = std::chrono::file_clock::to_sys(time).time_since_epoch();
  auto ticks = std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10000000>>>(since);
  return kUnixEpochAsFileTime + static_cast<uint64_t>(ticks.count());
}

uint64_t FileTimeNow() { return FileTimeOf(fs::file_time_type::clock::now()); }

SourceListing ListSource(const fs::path& source, std::vector<std::string>& errors) {
  SourceListing listing;
  std::error_code error;
  if (!fs::is_directory(source, error)) {
    errors.push_back("source folder " + source.string() + " does not exist or is not a folder");
    return listing;
  }
  // Creates the root entry, so a source with no top-level files still lists the root folder.
  listing[""];
  fs::recursive_directory_iterator it(source, fs::directory_options::none, error);
  if (error) {
    errors.push_back("cannot read source folder " + source.string() + ": " + error.message());
    return listing;
  }
  // increment(error) reports a read failure without throwing, and the first such failure ends the
  // listing.
  for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
    if (error) {
      errors.push_back("cannot read " + it->path().string() + ": " + error.message());
      return listing;
    }
    const fs::path relative = it->path().lexically_relative(source);
    if (it->is_directory(error)) {
      // Every folder gets an entry, empty or not, keyed by its relative path with backslashes,
      // such as "sub\deeper".
      listing[WithBackslashes(relative)];
    } else if (it->is_regular_file(error)) {
      if (relative.string().find('\\') != std::string::npos)
        errors.push_back(it->path().string() + " holds a backslash, which Windows takes for a folder");
      else
        listing[WithBackslashes(relative.parent_path())].push_back(relative.filename().string());
    } else {
      errors.push_back(it->path().string() + " is neither a file nor a folder");
    }
  }
  return listing;
}

PublishResult Publish(const PublishOptions& options) {
  PublishResult result;
  std::error_code error;
  const fs::path source = fs::weakly_canonical(options.source, error);
  const fs::path output = fs::weakly_canonical(options.output, error);
  // IsInside is also true for equal paths, so using one folder as both source and output is
  // refused too.
  if (IsInside(output, source) || IsInside(source, output)) {
    result.errors.push_back("the output folder and the source folder must lie apart");
    return result;
  }
  SourceListing listing = ListSource(source, result.errors);
  if (!result.errors.empty()) return result;
  PublishPlan plan = PlanPublication(options.setsText, options.languages, listing);
  result.warnings = plan.warnings;
  result.errors = plan.errors;
  if (!result.errors.empty()) return result;
  std::optional<SigningKey> signingKey;
  if (options.signingKey) {
    std::string keyError;
    signingKey = SigningKey::Load(*options.signingKey, keyError);
    if (!signingKey) {
      result.errors.push_back(keyError);
      return result;
    }
    // A planned directory whose name matches one of the signed catalogue's own sections, in any
    // case, would be read as that section.
    for (const PlannedSection& section : plan.sections)
      for (const char* own : {catalogue::kDigestSection, catalogue::kExpirySection,
                              catalogue::kPublicationSection, catalogue::kPatchSection})
        if (catalogue::EqualsIgnoreCase(section.directory, own)) {
          result.errors.push_back(std::string("a directory named ") + own +
                                  " would be taken for the signed catalogue's own section");
          return result;
        }
    if (options.validDays == 0) {
      result.errors.push_back("a signed catalogue must be valid for at least one day");
      return result;
    }
    for (const std::string* name : {&options.product, &options.channel})
      if (!catalogue::IsPublicationName(*name)) {
        result.errors.push_back("the product and channel are 1 to 64 letters, digits, '.', '-' "
                                "or '_': \"" + *name + "\" is not");
        return result;
      }
  }
  // By default the history is a sibling of the output, so the swap of the output folder leaves it
  // alone.
  const fs::path history = options.history ? fs::weakly_canonical(*options.history, error)
                                            : fs::path(output.string() + ".history");
  // The history only has to lie apart when it is used, that is, when keptVersions is above 0.
  if (options.keptVersions > 0 && (IsInside(history, source) || IsInside(source, history) ||
                                   IsInside(history, output) || IsInside(output, history))) {
    result.errors.push_back("the history folder must lie apart from the output and source folders");
    return result;
  }
  std::string why;
  if (!MayReplace(output, why)) {
    result.errors.push_back(why);
    return result;
  }

  const fs::path staging = output.string() + ".publishing";
  fs::remove_all(staging, error);
  // The staging folder was just removed, so create_directories returning false here also counts as
  // a failure.
  if (!fs::create_directories(staging, error) || error) {
    result.errors.push_back("cannot create " + staging.string() + ": " + error.message());
    return result;
  }
  // From here on, each failure goes through fail. It removes the staging folder and returns the
  // result, so the output folder is never touched.
  auto fail = [&](const std::string& message) {
    result.errors.push_back(message);
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    return result;
  };

  // The time is taken once, and it stamps both the catalogue's own line and the directory map's
  // line.
  const uint64_t catalogueTime = options.catalogueTime.value_or(FileTimeNow());
  std::string sections;
  std::string digestLines;
  std::vector<RecordedFile> recorded;
  std::vector<PatchedFile> candidates;
  for (const PlannedSection& section : plan.sections) {
    sections += "[" + section.directory + "]\r\n";
    for (const PlannedFile& file : section.files) {
      const fs::path path = PathUnder(source, file.source);
      auto bytes = ReadAll(path);
      if (!bytes) return fail("cannot read " + path.string());
      auto written = fs::last_write_time(path, error);
      if (error) return fail("cannot read the time of " + path.string() + ": " + error.message());
      // The compressed form records the expanded length in 32 bits, so this limit applies only to
      // files served compressed.
      if (file.compressed && bytes->size() > 0xFFFFFFFFull)
        return fail(path.string() + " is larger than the 4 GB a compressed file can hold");
      const std::string version =
          catalogue::FileVersionText(bytes->data(), bytes->size()).value_or("NA");
      std::vector<uint8_t> served = file.compressed ? szdd::Compress(*bytes, file.missingLetter) : *bytes;
      if (!WriteAll(PathUnder(staging, file.key), served))
        return fail("cannot write " + PathUnder(staging, file.key).string());
      // Size and CRC are those of the bytes as served, while the time is the source file's write
      // time.
      sections += file.key + "=" + Entry(version, FileTimeOf(written), served.size(), CrcText(served)) + "\r\n";
      if (signingKey) digestLines += catalogue::DigestLine(file.key, Sha256(served));
      // The history gets each key's source path, but only after the tree is in place.
      recorded.push_back({file.key, path});
      // A patch gives the expanded file, which the client compresses into
      // the file served: files served as they are get none.
      if (file.compressed) candidates.push_back({file.key, path, served.size()});
      ++result.fileCount;
      result.serverBytes += served.size();
    }
  }

  const std::string directoryMap = WithCrLf(options.setsText);
  // The 'i' passed as the missing letter is the letter that the '_' in "directories.in_" takes the
  // place of.
  const std::vector<uint8_t> packedMap = szdd::Compress(Bytes(directoryMap), 'i');
  if (!WriteAll(staging / "directories.in_", packedMap))
    return fail("cannot write " + (staging / "directories.in_").string());
  // The catalogue's own line carries no size or CRC: it cannot hold the
  // CRC of the file it is part of, and the client checks its catalogue by
  // fetching it twice.
  std::string catalogue = "[Root]\r\n";
  catalogue += "versions.ini=" + Entry(options.catalogueVersion, catalogueTime, 0, "       0") + "\r\n";
  catalogue += "directories.in_=" + Entry("NA", catalogueTime, packedMap.size(), CrcText(packedMap)) + "\r\n";
  catalogue += sections;
  if (signingKey) {
    // The clients that check: every file they fetch, the map included.
    catalogue += std::string("[") + catalogue::kDigestSection + "]\r\n";
    catalogue += catalogue::DigestLine("directories.in_", Sha256(packedMap)) + digestLines;
    // Expiry is publishedAt, or the current time, plus validDays days in file-time units. The
    // default gives 90 days.
    catalogue += catalogue::ExpiryLines(options.publishedAt.value_or(FileTimeNow()) +
                                        options.validDays * catalogue::kFileTimeDay);
    catalogue += catalogue::PublicationLines({options.product, options.channel});
    // Patches from the kept earlier publications, for the clients that know
    // them; the others never read the section.
    PatchSet patches;
    std::string patchError;
    // MakePatches writes patches for the compressed candidates into staging, using the kept
    // history. Its failure fails the publication, and its warnings are kept.
    if (!MakePatches(candidates, LoadHistory(history, options.keptVersions, result.warnings), staging, patches,
                     result.warnings, patchError))
      return fail(patchError);
    if (!patches.listings.empty())
      catalogue += std::string("[") + catalogue::kPatchSection + "]\r\n" + catalogue::PatchLines(patches.listings);
    result.patchCount = patches.listings.size();
    result.patchBytes = patches.bytes;
  }
  // The padding section must not share a name with a planned section: a directory named "Padding",
  // in any case, moves it to "Padding of the catalogue".
  std::string padding = "Padding";
  for (const PlannedSection& section : plan.sections)
    if (catalogue::EqualsIgnoreCase(section.directory, padding)) padding += " of the catalogue";
  // Padding comes after every other section. It is measured with the same compression as the line
  // below, so versions.in_ is at least kSmallestCatalogue bytes.
  catalogue = Padded(catalogue, padding);
  const std::vector<uint8_t> packedCatalogue = szdd::Compress(Bytes(catalogue), 'i');
  if (!WriteAll(staging / "versions.in_", packedCatalogue))
    return fail("cannot write " + (staging / "versions.in_").string());
  if (signingKey) {
    // Over the catalogue exactly as served: the client checks the bytes it
    // fetched before it expands them.
    const std::vector<uint8_t> signature = signingKey->Sign(packedCatalogue);
    // Sign reports a failure by returning an empty signature.
    if (signature.empty()) return fail("cannot sign the catalogue");
    if (!WriteAll(staging / catalogue::kSignatureFile, signature))
      return fail("cannot write " + (staging / catalogue::kSignatureFile).string());
  }

  // If this fails, PutInPlace has already tried to restore the earlier tree, and fail then removes
  // the staging folder.
  if (!PutInPlace(staging, output, why)) return fail(why);
  result.catalogueText = catalogue;
  result.published = true;
  // The tree is already live at this point, so a failure to record the history is only a warning.
  if (!RecordInHistory(history, options.keptVersions, recorded, why))
    result.warnings.push_back(why + ": the next publication makes no patches from this one");
  return result;
}

}  // namespace publisher
