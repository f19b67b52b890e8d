#include "env/work_folder_sweep.h"

#include <winternl.h>

#include <memory>
#include <optional>
#include <vector>

#include "env/path_text.h"
#include "env/reparse_points.h"
#include "win32/files.h"
#include "win32/handles.h"

namespace env {
namespace {

// The system's own calls for opening an entry relative to a folder handle and
// deleting through a handle. They are in every Windows NT; looked up at run
// time since the programs import nothing from ntdll.
using NtOpenFileCall = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES,
                                        PIO_STATUS_BLOCK, ULONG, ULONG);
using NtQueryDirectoryFileCall = NTSTATUS(NTAPI*)(HANDLE, HANDLE, PVOID, PVOID, PIO_STATUS_BLOCK,
                                                  PVOID, ULONG, int, BOOLEAN, PUNICODE_STRING,
                                                  BOOLEAN);
using NtSetInformationFileCall = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, int);

struct NtCalls {
  NtOpenFileCall open = nullptr;
  NtQueryDirectoryFileCall list = nullptr;
  NtSetInformationFileCall set = nullptr;
};

std::optional<NtCalls> LookUpNtCalls() {
  HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
  NtCalls calls{win32::GetEntryPoint<NtOpenFileCall>(ntdll, "NtOpenFile"),
                win32::GetEntryPoint<NtQueryDirectoryFileCall>(ntdll, "NtQueryDirectoryFile"),
                win32::GetEntryPoint<NtSetInformationFileCall>(ntdll, "NtSetInformationFile")};
  if (!calls.open || !calls.list || !calls.set) return std::nullopt;
  return calls;
}

constexpr ULONG kFileDirectoryInformation = 1;
constexpr int kFileBasicInformation = 4;
constexpr int kFileDispositionInformation = 13;
constexpr ULONG kSynchronousIo = 0x00000020;      // FILE_SYNCHRONOUS_IO_NONALERT
constexpr ULONG kBackupIntent = 0x00004000;       // FILE_OPEN_FOR_BACKUP_INTENT
constexpr ULONG kOpenReparsePoint = 0x00200000;   // FILE_OPEN_REPARSE_POINT
constexpr NTSTATUS kNoMoreFiles = static_cast<NTSTATUS>(0x80000006);

struct DirectoryEntryInformation {  // FILE_DIRECTORY_INFORMATION
  ULONG nextEntryOffset;
  ULONG fileIndex;
  LARGE_INTEGER creationTime, lastAccessTime, lastWriteTime, changeTime, endOfFile, allocationSize;
  ULONG fileAttributes;
  ULONG fileNameLength;
  WCHAR fileName[1];
};

struct BasicInformation {  // FILE_BASIC_INFORMATION
  LARGE_INTEGER creationTime, lastAccessTime, lastWriteTime, changeTime;
  ULONG fileAttributes;
};

struct Listed {
  std::wstring name;
  DWORD attributes = 0;
};

bool IsLink(DWORD attributes) { return attributes & FILE_ATTRIBUTE_REPARSE_POINT; }
bool IsPlainFile(const std::optional<DWORD>& attributes) {
  return attributes && !(*attributes & FILE_ATTRIBUTE_DIRECTORY) && !IsLink(*attributes);
}
ULONGLONG Ticks(const FILETIME& time) {
  return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}
bool IsPlainFolder(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) && !IsLink(attributes);
}

// An entry of a held folder, opened as itself (a link as the link).
win32::FileHandle OpenBelow(const NtCalls& nt, HANDLE folder, const std::wstring& name,
                            ACCESS_MASK access, ULONG share) {
  UNICODE_STRING text;
  text.Buffer = const_cast<PWSTR>(name.c_str());
  text.Length = static_cast<USHORT>(name.size() * sizeof(WCHAR));
  text.MaximumLength = text.Length;
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
  IO_STATUS_BLOCK status{};
  HANDLE handle = nullptr;
  if (nt.open(&handle, access | SYNCHRONIZE, &attributes, &status, share,
              kSynchronousIo | kBackupIntent | kOpenReparsePoint) < 0)
    return {};
  return win32::FileHandle(handle);
}

std::optional<DWORD> AttributesOf(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(handle, &information)) return std::nullopt;
  return information.dwFileAttributes;
}

// The entries of a held folder, read through its handle.
std::optional<std::vector<Listed>> List(const NtCalls& nt, HANDLE folder, ULONGLONG& newest) {
  std::vector<Listed> entries;
  auto buffer = std::make_unique<ULONGLONG[]>(8192);  // 64 KiB, aligned
  for (BOOLEAN restart = TRUE;; restart = FALSE) {
    IO_STATUS_BLOCK status{};
    const NTSTATUS result = nt.list(folder, nullptr, nullptr, nullptr, &status, buffer.get(),
                                    8192 * sizeof(ULONGLONG), kFileDirectoryInformation, FALSE,
                                    nullptr, restart);
    if (result == kNoMoreFiles) return entries;
    if (result < 0) return std::nullopt;
    const BYTE* at = reinterpret_cast<const BYTE*>(buffer.get());
    for (;;) {
      const auto* entry = reinterpret_cast<const DirectoryEntryInformation*>(at);
      std::wstring name(entry->fileName, entry->fileNameLength / sizeof(WCHAR));
      if (name != L"." && name != L"..") {
        const ULONGLONG written = static_cast<ULONGLONG>(entry->lastWriteTime.QuadPart);
        if (written > newest) newest = written;
        entries.push_back({name, entry->fileAttributes});
      }
      if (!entry->nextEntryOffset) break;
      at += entry->nextEntryOffset;
    }
  }
}

// A held folder and everything below it, as listed.
struct Folder {
  win32::FileHandle held;  // with DELETE, not shared for deletion
  std::vector<std::wstring> files;     // plain files, opened at deletion time
  std::vector<std::wstring> links;     // links, deleted as links
  std::vector<std::wstring> readOnly;  // files to make writable first
  std::vector<std::unique_ptr<Folder>> folders;
};

constexpr ACCESS_MASK kFolderAccess =
    DELETE | FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
constexpr ULONG kHoldShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Opens the folder `name` below `parent`, checks that the handle is a
// folder and no link, and lists it; nullptr when it is not one to remove.
std::unique_ptr<Folder> Walk(const NtCalls& nt, HANDLE parent, const std::wstring& name,
                             ULONGLONG& newest) {
  auto folder = std::make_unique<Folder>();
  folder->held = OpenBelow(nt, parent, name, kFolderAccess, kHoldShare);
  if (!folder->held) return nullptr;
  auto attributes = AttributesOf(folder->held.get());
  if (!attributes || !IsPlainFolder(*attributes)) return nullptr;
  auto entries = List(nt, folder->held.get(), newest);
  if (!entries) return nullptr;
  for (const Listed& entry : *entries) {
    if (IsLink(entry.attributes)) {
      folder->links.push_back(entry.name);
    } else if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
      auto below = Walk(nt, folder->held.get(), entry.name, newest);
      if (!below) return nullptr;
      folder->folders.push_back(std::move(below));
    } else {
      folder->files.push_back(entry.name);
      if (entry.attributes & FILE_ATTRIBUTE_READONLY) folder->readOnly.push_back(entry.name);
    }
  }
  return folder;
}

bool SetDisposition(const NtCalls& nt, HANDLE handle, bool remove) {
  BOOLEAN deleteFile = remove ? TRUE : FALSE;
  IO_STATUS_BLOCK status{};
  return nt.set(handle, &status, &deleteFile, sizeof deleteFile, kFileDispositionInformation) >= 0;
}

// Every file and link below `folder`, opened for deletion without sharing
// (one that a running program holds refuses) and checked to be what the
// listing said. False when any is in use or not what it was.
bool OpenEntries(const NtCalls& nt, Folder& folder, std::vector<win32::FileHandle>& opened) {
  const HANDLE held = folder.held.get();
  for (const std::wstring& name : folder.readOnly) {
    win32::FileHandle entry = OpenBelow(nt, held, name, FILE_WRITE_ATTRIBUTES, kHoldShare);
    if (!entry || !IsPlainFile(AttributesOf(entry.get()))) return false;
    BasicInformation basic{};
    basic.fileAttributes = FILE_ATTRIBUTE_NORMAL;
    IO_STATUS_BLOCK status{};
    if (nt.set(entry.get(), &status, &basic, sizeof basic, kFileBasicInformation) < 0) return false;
  }
  for (const std::wstring& name : folder.files) {
    win32::FileHandle entry = OpenBelow(nt, held, name, DELETE | FILE_READ_ATTRIBUTES, 0);
    if (!entry || !IsPlainFile(AttributesOf(entry.get()))) return false;
    opened.push_back(std::move(entry));
  }
  for (const std::wstring& name : folder.links) {
    // Opened as the link itself, the handle shows the link; a handle on
    // what it points to (Wine opens that instead) must not be deleted.
    win32::FileHandle entry = OpenBelow(nt, held, name, DELETE | FILE_READ_ATTRIBUTES, 0);
    auto attributes = entry ? AttributesOf(entry.get()) : std::nullopt;
    if (!attributes || !IsLink(*attributes)) return false;
    opened.push_back(std::move(entry));
  }
  for (auto& below : folder.folders)
    if (!OpenEntries(nt, *below, opened)) return false;
  return true;
}

// Deletes the (now empty) folders, the deepest first, through their handles.
bool RemoveFolders(const NtCalls& nt, Folder& folder) {
  bool all = true;
  for (auto& below : folder.folders) all = RemoveFolders(nt, *below) && all;
  if (!all || !SetDisposition(nt, folder.held.get(), true)) return false;
  folder.held.reset();
  return true;
}

// Removes the whole tree, or none of its files when one is in use.
bool RemoveTree(const NtCalls& nt, Folder& tree) {
  std::vector<win32::FileHandle> entries;
  if (!OpenEntries(nt, tree, entries)) return false;
  size_t marked = 0;
  for (; marked < entries.size(); ++marked)
    if (!SetDisposition(nt, entries[marked].get(), true)) break;
  if (marked < entries.size()) {
    // One refused (a program runs from it): the ones marked stay too.
    for (size_t i = 0; i < marked; ++i) SetDisposition(nt, entries[i].get(), false);
    return false;
  }
  entries.clear();  // the last handles close: the files go
  return RemoveFolders(nt, tree);
}

// "qvx" and a number from 1 to 100 without leading zeros.
bool IsWorkFolderName(const std::wstring& name) {
  if (name.size() < 4 || name.size() > 6 || name.compare(0, 3, L"qvx") != 0) return false;
  int number = 0;
  for (size_t i = 3; i < name.size(); ++i) {
    if (name[i] < L'0' || name[i] > L'9' || (i == 3 && name[i] == L'0')) return false;
    number = number * 10 + (name[i] - L'0');
  }
  return number >= 1 && number <= 100;
}

}  // namespace

int RemoveOldWorkFolders(const std::string& parent, const FILETIME& now,
                         const std::function<void()>& afterListing) {
  const std::string base = StripTrailing(parent, '\\');
  // A link on the way would turn these deletions into deletions elsewhere
  // (the levels above are the system's).
  if (IsReparsePoint(base) || IsReparsePoint(win32::FolderOf(base))) return 0;
  auto nt = LookUpNtCalls();
  if (!nt) return 0;
  win32::FileHandle root(::CreateFileA(
      base.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES, kHoldShare, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  auto rootAttributes = root ? AttributesOf(root.get()) : std::nullopt;
  if (!rootAttributes || !IsPlainFolder(*rootAttributes)) return 0;
  ULONGLONG ignored = 0;
  auto listed = List(*nt, root.get(), ignored);
  if (!listed) return 0;

  const ULONGLONG nowTicks = Ticks(now);
  const ULONGLONG limit = nowTicks > kOldWorkFolderAge ? nowTicks - kOldWorkFolderAge : 0;
  std::vector<std::unique_ptr<Folder>> old;
  for (const Listed& entry : *listed) {
    // A file, or a link, named like a work folder is not one of ours.
    if (!IsWorkFolderName(entry.name) || !IsPlainFolder(entry.attributes)) continue;
    ULONGLONG newest = 0;
    auto tree = Walk(*nt, root.get(), entry.name, newest);
    if (!tree) continue;
    // The folder's own time counts too: an empty one just made is new.
    FILETIME written{};
    if (::GetFileTime(tree->held.get(), nullptr, nullptr, &written) && Ticks(written) > newest)
      newest = Ticks(written);
    if (newest < limit) old.push_back(std::move(tree));
  }
  if (afterListing) afterListing();
  int removed = 0;
  for (auto& tree : old)
    if (RemoveTree(*nt, *tree)) ++removed;
  return removed;
}

}  // namespace env
