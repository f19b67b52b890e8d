#pragma once
// A printer-software package made by a test: component files compressed the
// way the maker's server holds them, the catalogue and directory map that
// describe them, the server tree the client fetches, and the installation a
// computer has after installing the package.
#include <cstdint>
#include <string>
#include <vector>

namespace update_run_testing {

struct PackageFile {
  std::string directory;  // catalogue section, "Install_" or "Install_\ENGLISH"
  std::string name;       // file name before compression ("a.dll")
  std::string bytes;
  std::string version;    // "1.0.0.1", or "NA"
  uint64_t fileTime = 0;

  // "Install_\a.dl_": the catalogue key, and the path on the server and in
  // the installation folder.
  std::string Key() const;
  // "INSTALL\A.DLL": where the expanded file lands in the installation.
  std::string InstalledPath() const;
};

class Package {
 public:
  // Stamp of the whole catalogue: a newer package gets a higher one.
  explicit Package(std::string catalogueVersion);

  // Adds or replaces a file (same directory and name).
  void Put(PackageFile file);
  // The bytes of a file of the package, damaged on the server only.
  void DamageOnServer(const std::string& name) { damaged_.push_back(name); }

  const std::vector<PackageFile>& Files() const { return files_; }
  const PackageFile* Find(const std::string& name) const;

  // The compressed form of a file, as served and as kept by an installation.
  std::string Compressed(const PackageFile& file) const;
  // The catalogue (versions.ini) and directory map (directories.ini) texts.
  std::string CatalogueText() const;
  std::string DirectoryMapText() const;
  // Lines of noise in a section of their own, so that the directory map
  // takes a while to fetch.
  void PadDirectoryMap(int lines) { directoryPadding_ = lines; }
  // The name of the directory map's set of component folders ("Install_",
  // which the client reads; another name makes a map without it).
  void NameComponentSet(std::string name) { componentSet_ = std::move(name); }
  // One more line of the component set ("Cadrelle=": a folder outside the
  // installation's that the client must never fill).
  void AddComponentDirectory(std::string line) { extraDirectories_ += line + "\r\n"; }

  // The client's own files, published as they are in the client's folders
  // ("Cadrelle", "Cadrelle\ENGLISH"), which the directory map then names in
  // its set "ScheduleUpdate": the schedule set-up copies them key by key.
  void PutClientFile(PackageFile file);
  const std::vector<PackageFile>& ClientFiles() const { return clientFiles_; }

  // Writes versions.in_, directories.in_ and every compressed file below
  // `folder` (a Windows path, the server's root).
  bool Publish(const std::string& folder) const;
  // Writes what an installation of this package holds: versions.ini,
  // directories.ini, the compressed copies, the expanded files and the
  // client's own files.
  [[nodiscard]] bool InstallInto(const std::string& folder) const;

 private:
  std::string catalogueVersion_;
  std::vector<PackageFile> files_;
  std::vector<PackageFile> clientFiles_;
  std::vector<std::string> damaged_;
  int directoryPadding_ = 0;
  std::string componentSet_ = "Install_";
  std::string extraDirectories_;
};

// The sample installer, clean-up program and plug-in of this build, put
// into a package as its "Install_" programs.
void AddOutsidePrograms(Package& package, const std::string& version);

// This build's Cadrelle.exe and English gelvane.dll, put into a package as
// the client's own files.
void AddClientFiles(Package& package, const std::string& version);

// The SZDD-compressed form of a file of this name.
std::string CompressedFile(const std::string& name, const std::string& bytes);

// Text that hardly compresses: its compressed form stays about as long.
std::string NoiseText(const std::string& seed, int lines);

// "%8x" of the CRC-32 of the bytes.
std::string CrcText(const std::string& bytes);

// A file's bytes that no other file of a test shares: `size` bytes made
// from the seed, with enough repetition to compress.
std::string SampleBytes(const std::string& seed, size_t size);

}  // namespace update_run_testing
