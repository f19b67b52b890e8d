#include "testing/folder_trace.h"

#include <windows.h>
#include <sddl.h>

#include <atomic>
#include <cstdlib>

#include "testing/import_patch.h"
#include "win32/security.h"

namespace testing_support {
namespace {

std::string DaclText(const SECURITY_ATTRIBUTES* security) {
  if (!security || !security->lpSecurityDescriptor) return {};
  char* text = nullptr;
  if (!::ConvertSecurityDescriptorToStringSecurityDescriptorA(
          security->lpSecurityDescriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text,
          nullptr))
    return "?";
  std::string result = text;
  ::LocalFree(text);
  return result;
}

}  // namespace

std::string InstallationDacl() {
  win32::FolderSecurity security(win32::FolderAccess::Installation);
  return DaclText(security.Attributes());
}

std::string PrivateDacl() {
  win32::FolderSecurity security(win32::FolderAccess::Private);
  return DaclText(security.Attributes());
}

// One trace at a time: the system function it stands in for has no room
// for a context.
struct TraceRecorder {
  static std::atomic<FolderCreationTrace*> active;
  static std::unique_ptr<ImportPatch> patch;

  static BOOL WINAPI CreateDirectory(LPCSTR level, LPSECURITY_ATTRIBUTES security) {
    // A test's own creation from inside `beforeEach` is not the code's.
    static thread_local bool insideBeforeEach = false;
    FolderCreationTrace* trace = active.load();
    if (trace && !insideBeforeEach) {
      {
        std::lock_guard<std::mutex> hold(trace->lock_);
        trace->created_.push_back({level ? level : "", DaclText(security)});
      }
      if (trace->beforeEach_) {
        insideBeforeEach = true;
        trace->beforeEach_(level ? level : "");
        insideBeforeEach = false;
      }
    }
    return patch->Original<decltype(&::CreateDirectoryA)>()(level, security);
  }
};
std::atomic<FolderCreationTrace*> TraceRecorder::active{nullptr};
std::unique_ptr<ImportPatch> TraceRecorder::patch;

FolderCreationTrace::FolderCreationTrace(std::function<void(const std::string& level)> beforeEach)
    : beforeEach_(std::move(beforeEach)) {
  // Patched once for the process and left in place: a call on its way
  // through the recorder must always find the system's function behind it.
  if (!TraceRecorder::patch) {
    TraceRecorder::patch = std::make_unique<ImportPatch>(
        "kernel32.dll", "CreateDirectoryA",
        reinterpret_cast<const void*>(&TraceRecorder::CreateDirectory));
    // Without the patch every trace would read as "nothing was made".
    if (!TraceRecorder::patch->Ok()) std::abort();
  }
  TraceRecorder::active = this;
}

FolderCreationTrace::~FolderCreationTrace() { TraceRecorder::active = nullptr; }

std::vector<CreatedFolder> FolderCreationTrace::Created() const {
  std::lock_guard<std::mutex> hold(lock_);
  return created_;
}

}  // namespace testing_support
