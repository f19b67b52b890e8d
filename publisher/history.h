#pragma once
// Earlier publications, kept so that the next one can send patches from
// them: the expanded files of each, by catalogue key, in a folder of its own
// beside the server's tree ("<output>.history" unless told otherwise), never
// in the tree that is served. "1" is the last publication, "2" the one
// before, and so on up to the number kept.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace publisher {

inline constexpr unsigned kDefaultKeptVersions = 3;

// One kept publication: the path of each expanded file by folded key.
using KeptVersion = std::map<std::string, std::filesystem::path>;

// A file of a new publication as the history records it.
struct RecordedFile {
  std::string key;                // catalogue key: "Install_\setup.ex_"
  std::filesystem::path expanded;  // the file as installed, in the source folder
};

// Versions 1 to `kept` that are there, newest first. Unreadable ones give a
// warning and are left out.
std::vector<KeptVersion> LoadHistory(const std::filesystem::path& folder, unsigned kept,
                                     std::vector<std::string>& warnings);

// Records a publication as version 1, each earlier one moving one back and
// the oldest beyond `kept` dropped. A publication whose files are those of
// version 1 byte for byte takes its place instead, so that publishing again
// does not push the real earlier versions out. False with `why`; the
// history is then as it was, or without the version being written.
bool RecordInHistory(const std::filesystem::path& folder, unsigned kept, const std::vector<RecordedFile>& files,
                     std::string& why);

}  // namespace publisher
