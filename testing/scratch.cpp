/*
 * Gives each test a folder of its own under the temporary folder, which is removed with everything
 * inside. It also lists, writes and reads files, and turns Unix paths from the environment into
 * Wine paths. ScratchFolder's constructor and destructor both rely on RemoveTree, which walks the
 * tree depth first.
 */
#include "testing/scratch.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "win32/handles.h"
#include "win32/resources.h"

namespace testing_support {

ScratchFolder::ScratchFolder() {
  // Counts the folders this process has made, so two ScratchFolders made within the same tick
  // still get different names.
  static std::atomic<int> counter{0};
  char temp[MAX_PATH];
  DWORD n = ::GetTempPathA(MAX_PATH, temp);
  // When GetTempPathA fails or the path does not fit in MAX_PATH, the root of C: is used.
  std::string base = (n > 0 && n < MAX_PATH) ? std::string(temp, n) : std::string("C:\\");
  if (base.back() != '\\') base += '\\';
  root_ = base + win32::Format("qvtest-%lu-%d-%lu", ::GetCurrentProcessId(), counter++,
                               ::GetTickCount());
  // Clears anything left under the same name before the folder is made.
  RemoveTree(root_);
  ::CreateDirectoryA(root_.c_str(), nullptr);
}

ScratchFolder::~ScratchFolder() { RemoveTree(root_); }

std::optional<std::vector<std::string>> FolderNames(const std::string& folder) {
  WIN32_FIND_DATAA entry{};
  win32::FindHandle find(::FindFirstFileA((folder + "\\*").c_str(), &entry));
  if (!find) return std::nullopt;
  std::vector<std::string> names;
  do {
    const std::string name = entry.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (::FindNextFileA(find.get(), &entry));
  // FindNextFileA promises no order, so the names are sorted to make listings comparable.
  std::sort(names.begin(), names.end());
  return names;
}

bool IsEmptyFolder(const std::string& folder) {
  const auto names = FolderNames(folder);
  // A folder that cannot be listed counts as not empty.
  return names && names->empty();
}

void RemoveTree(const std::string& path) {
  DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  // A read-only attribute is cleared first, since DeleteFileA would otherwise refuse the file.
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileA(path.c_str());
    return;
  }
  {
    WIN32_FIND_DATAA data;
    win32::FindHandle find(::FindFirstFileA((path + "\\*").c_str(), &data));
    if (find) {
      do {
        std::string name = data.cFileName;
        if (name != "." && name != "..") RemoveTree(path + "\\" + name);
      } while (::FindNextFileA(find.get(), &data));
    }
  }  // the search is closed before its folder goes
  ::RemoveDirectoryA(path.c_str());
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string WinePath(const std::string& unixPath) {
  // "/tmp/a" becomes "Z:\tmp\a".
  std::string out = "Z:" + unixPath;
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

std::string DistFolder() {
  // Empty when QV_DIST is not set.
  const char* dist = std::getenv("QV_DIST");
  return dist ? WinePath(dist) : std::string();
}

}  // namespace testing_support
