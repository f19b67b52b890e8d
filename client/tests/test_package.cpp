/*
 * Builds update packages for client tests. Each PackageFile is held once in a Package and
 * SZDD-compressed on demand. CatalogueText lists each component file under its directory with
 * version, file time, size and CRC of its compressed bytes, and lists client files by their plain
 * bytes. Publish writes the server tree with compressed catalogue and directory map; InstallInto
 * writes what an installed computer holds. NoiseText and SampleBytes hash a seed into a start
 * state and then step a linear congruential generator, so the same seed always gives the same
 * bytes.
 */
#include "client/tests/test_package.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "catalogue/crc32.h"
#include "szdd.h"
#include "testing/scratch.h"

namespace update_run_testing {
namespace {

// Only ASCII a to z change; every other byte, including non-ASCII, is kept as is.
std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Only the returned name is used; the character the call reports through `missing` is dropped
// here.
std::string CompressedNameOf(const std::string& name) {
  char missing = 0;
  return szdd::CompressedName(name, &missing);
}

// The search starts at index 3 to skip a drive root such as "C:\". CreateDirectoryA results are
// ignored because folders that already exist fail harmlessly, so only the file write decides the
// result.
bool WriteCreating(const std::string& path, const std::string& bytes) {
  // Every folder along the path.
  for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
    ::CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
  return testing_support::WriteFileBytes(path, bytes);
}

// The name is converted only to learn the character it loses, which Compress takes so the
// compressed form records it.
std::string CompressBytes(const std::string& name, const std::string& bytes) {
  char missing = 0;
  szdd::CompressedName(name, &missing);
  std::vector<uint8_t> packed =
      szdd::Compress(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), missing);
  return std::string(packed.begin(), packed.end());
}

// Size and CRC describe the bytes passed in: callers pass the compressed form for component files
// and the plain bytes for client files.
std::string Entry(const std::string& version, uint64_t fileTime, const std::string& bytes) {
  return version + ";" + std::to_string(fileTime) + ";" + std::to_string(bytes.size()) + ";" +
         CrcText(bytes);
}

// Text that hardly compresses, so that the compressed catalogue is well
// above the 5000 bytes below which the client refuses a copy.
std::string FillerSection(const std::string& seed) {
  // 120 lines of 60 noise characters each, seeded by the text given.
  return "[Filler]\r\n" + NoiseText(seed, 120);
}

// A file of a folder published as it is: its key is its own path.
std::string PlainKey(const PackageFile& file) { return file.directory + "\\" + file.name; }

}  // namespace

std::string CompressedFile(const std::string& name, const std::string& bytes) {
  return CompressBytes(name, bytes);
}

std::string NoiseText(const std::string& seed, int lines) {
  std::string text;
  // The seed is hashed into the start state. Each character is then picked from the top 8 bits of
  // the next state, modulo the 62 letters. Every line starts with its index, e.g. "f0=".
  uint32_t state = 2166136261u;
  for (char c : seed) state = (state ^ static_cast<uint8_t>(c)) * 16777619u;
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int line = 0; line < lines; ++line) {
    text += "f" + std::to_string(line) + "=";
    for (int i = 0; i < 60; ++i) {
      state = state * 1664525u + 1013904223u;
      text += kLetters[(state >> 24) % 62];
    }
    text += "\r\n";
  }
  return text;
}

std::string PackageFile::Key() const { return directory + "\\" + CompressedNameOf(name); }

std::string PackageFile::InstalledPath() const {
  // Only the first "INSTALL_" is shortened: "Install_\ENGLISH" with "a.dll" gives
  // "INSTALL\ENGLISH\A.DLL".
  std::string folder = Upper(directory);
  size_t at = folder.find("INSTALL_");
  if (at != std::string::npos) folder.replace(at, 8, "INSTALL");
  return folder + "\\" + Upper(name);
}

Package::Package(std::string catalogueVersion) : catalogueVersion_(std::move(catalogueVersion)) {}

// A replaced file keeps its position, so the order of catalogue sections and lines stays stable.
void Package::Put(PackageFile file) {
  auto same = [&](const PackageFile& f) {
    return f.directory == file.directory && f.name == file.name;
  };
  auto it = std::find_if(files_.begin(), files_.end(), same);
  if (it != files_.end())
    *it = std::move(file);
  else
    files_.push_back(std::move(file));
}

// Unlike Put, no check for an existing file of the same directory and name.
void Package::PutClientFile(PackageFile file) { clientFiles_.push_back(std::move(file)); }

// Matches on name alone, so the first file in insertion order wins when two directories hold the
// same name.
const PackageFile* Package::Find(const std::string& name) const {
  for (const PackageFile& file : files_)
    if (file.name == name) return &file;
  return nullptr;
}

std::string Package::Compressed(const PackageFile& file) const {
  return CompressBytes(file.name, file.bytes);
}

std::string Package::DirectoryMapText() const {
  std::string text =
      "[" + componentSet_ + "]\r\nInstall_=\r\nInstall_\\$(LANGUAGE)=\r\n" + extraDirectories_;
  // The ScheduleUpdate set appears only when the package has client files.
  if (!clientFiles_.empty()) text += "[ScheduleUpdate]\r\nCadrelle=\r\nCadrelle\\$(LANGUAGE)=\r\n";
  if (directoryPadding_ > 0) text += "[Padding]\r\n" + NoiseText("padding", directoryPadding_);
  return text;
}

std::string Package::CatalogueText() const {
  std::string text = "[Root]\r\n";
  // The catalogue's own line carries a fixed file time and a zero size.
  text += "versions.ini=" + catalogueVersion_ + ";132000000000000000;0;       0\r\n";
  text += "directories.in_=" +
          Entry("NA", 0, CompressBytes("directories.ini", DirectoryMapText())) + "\r\n";
  // Sections follow the order in which directories first appear among the files.
  std::vector<std::string> directories;
  for (const PackageFile& file : files_)
    if (std::find(directories.begin(), directories.end(), file.directory) == directories.end())
      directories.push_back(file.directory);
  for (const std::string& directory : directories) {
    text += "[" + directory + "]\r\n";
    for (const PackageFile& file : files_)
      if (file.directory == directory)
        text += file.Key() + "=" + Entry(file.version, file.fileTime, Compressed(file)) + "\r\n";
  }
  // Client files in any other directory get no catalogue line, though Publish still writes them.
  for (const char* directory : {"Cadrelle", "Cadrelle\\ENGLISH"}) {
    std::string lines;
    for (const PackageFile& file : clientFiles_)
      if (file.directory == directory)
        lines += PlainKey(file) + "=" + Entry(file.version, file.fileTime, file.bytes) + "\r\n";
    if (!lines.empty()) text += "[" + std::string(directory) + "]\r\n" + lines;
  }
  // Filler is seeded by the catalogue version, so two versions give different filler.
  return text + FillerSection(catalogueVersion_);
}

bool Package::Publish(const std::string& folder) const {
  // Each write comes before "&& ok", so every write is still tried after an earlier one fails.
  bool ok = WriteCreating(folder + "\\versions.in_", CompressBytes("versions.ini", CatalogueText()));
  ok = WriteCreating(folder + "\\directories.in_",
                     CompressBytes("directories.ini", DirectoryMapText())) && ok;
  for (const PackageFile& file : files_) {
    std::string bytes = Compressed(file);
    // Only the served copy is altered; the catalogue's CRC comes from the intact bytes, so they no
    // longer match.
    if (std::find(damaged_.begin(), damaged_.end(), file.name) != damaged_.end())
      bytes[bytes.size() / 2] ^= 0x5A;
    ok = WriteCreating(folder + "\\" + file.Key(), bytes) && ok;
  }
  for (const PackageFile& file : clientFiles_)
    ok = WriteCreating(folder + "\\" + PlainKey(file), file.bytes) && ok;
  return ok;
}

bool Package::InstallInto(const std::string& folder) const {
  // An installation keeps the catalogue and directory map as plain text, not compressed.
  bool ok = WriteCreating(folder + "\\versions.ini", CatalogueText());
  ok = WriteCreating(folder + "\\directories.ini", DirectoryMapText()) && ok;
  for (const PackageFile& file : files_) {
    // Each component file lands twice: the compressed copy under its key and the expanded bytes at
    // its installed path.
    ok = WriteCreating(folder + "\\" + file.Key(), Compressed(file)) && ok;
    ok = WriteCreating(folder + "\\" + file.InstalledPath(), file.bytes) && ok;
  }
  for (const PackageFile& file : clientFiles_)
    ok = WriteCreating(folder + "\\" + PlainKey(file), file.bytes) && ok;
  return ok;
}

void AddOutsidePrograms(Package& package, const std::string& version) {
  std::string outside = testing_support::WinePath(std::getenv("QV_BUILD")) + "\\outside\\";
  auto add = [&](const std::string& directory, const std::string& name,
                 const std::string& built) {
    package.Put({directory, name, testing_support::ReadFileBytes(outside + built), version,
                 132100000000000000ull});
  };
  // All three get the same fixed file time and the caller's version.
  add("Install_", "setup.exe", "setup.exe");
  add("Install_", "deqvxtemp.exe", "deqvxtemp.exe");
  add("Install_\\ENGLISH", "Sornet.dll", "Sornet.dll");
}

void AddClientFiles(Package& package, const std::string& version) {
  std::string dist = testing_support::DistFolder() + "\\Cadrelle\\";
  package.PutClientFile({"Cadrelle", "Cadrelle.exe",
                         testing_support::ReadFileBytes(dist + "Cadrelle.exe"), version,
                         132100000000000000ull});
  package.PutClientFile({"Cadrelle\\ENGLISH", "gelvane.dll",
                         testing_support::ReadFileBytes(dist + "ENGLISH\\gelvane.dll"), version,
                         132100000000000000ull});
}

std::string CrcText(const std::string& bytes) {
  uint32_t crc = catalogue::Crc32Update(catalogue::kCrcInitial,
                                        reinterpret_cast<const unsigned char*>(bytes.data()),
                                        bytes.size());
  // The CRC register is inverted before formatting.
  return catalogue::FormatCrcText(~crc);
}

std::string SampleBytes(const std::string& seed, size_t size) {
  std::string bytes;
  bytes.reserve(size);
  uint32_t state = 2166136261u;
  for (char c : seed) state = (state ^ static_cast<uint8_t>(c)) * 16777619u;
  // A repeat copies 32 bytes from 64 back and happens only when the state's top 4 bits are zero
  // and over 64 bytes exist. Such a copy can overshoot: at 90 of 100 bytes it reaches 122, which
  // the resize trims to 100.
  while (bytes.size() < size) {
    state = state * 1664525u + 1013904223u;
    // Runs of a repeated piece among the noise: something to compress.
    if ((state >> 28) == 0 && bytes.size() > 64)
      bytes += bytes.substr(bytes.size() - 64, 32);
    else
      bytes += static_cast<char>(state >> 24);
  }
  bytes.resize(size);
  return bytes;
}

}  // namespace update_run_testing
