#include "win32/files.h"

#include <cstdio>
#include <memory>

#include "win32/code_page_text.h"
#include "win32/handles.h"

namespace win32 {

std::optional<WIN32_FIND_DATAA> FindEntry(const std::string& path) {
  if (path.empty() || !FitsPathBuffer(path)) return std::nullopt;
  WIN32_FIND_DATAA data{};
  FindHandle find(::FindFirstFileA(path.c_str(), &data));
  if (!find) return std::nullopt;
  return data;
}

bool IsFolder(const std::string& path) {
  if (path.empty() || !FitsPathBuffer(path)) return false;
  DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<uint64_t> EntrySize(const std::string& path) {
  auto entry = FindEntry(path);
  if (!entry) return std::nullopt;
  return (static_cast<uint64_t>(entry->nFileSizeHigh) << 32) | entry->nFileSizeLow;
}

bool AppendText(const std::string& path, const std::string& text) {
  if (path.empty() || !FitsPathBuffer(path)) return false;
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "at"), &std::fclose);
  if (!file) return false;
  bool written = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
  return (std::fclose(file.release()) == 0) && written;
}

bool TouchFile(const std::string& path, DWORD shareMode) {
  if (path.empty() || !FitsPathBuffer(path)) return false;
  FileHandle file(::CreateFileA(path.c_str(), GENERIC_WRITE, shareMode, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  return static_cast<bool>(file);
}

bool FitsFolderLimit(const std::string& folder) {
  size_t length = folder.size();
  if (EndsWithChar(folder, '\\')) --length;
  return length <= kMaxFolderPath;
}

std::string FolderOf(const std::string& path) {
  auto cut = FindLastChar(path, kBackslash);
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

}  // namespace win32
