#pragma once
// Stands in for a system function in this test process alone. The programs'
// code calls the system through the import table of the executable it is
// linked into; a test that must see what the code passes (an access list
// Wine does not keep, a page it would open with the shell) points that
// table's entry at a recorder of its own for a while. The shipped programs
// carry no hook for it.
#include <windows.h>

#include <vector>

namespace testing_support {

class ImportPatch {
 public:
  // Points every import of `function` from `library` (by name, any case, for
  // example "kernel32.dll") in this process's executable at `replacement`.
  // Ok() is false when the executable imports no such function.
  ImportPatch(const char* library, const char* function, const void* replacement);
  ~ImportPatch();
  ImportPatch(const ImportPatch&) = delete;
  ImportPatch& operator=(const ImportPatch&) = delete;

  bool Ok() const { return !slots_.empty(); }
  // The system's function, for the replacement to call on.
  template <typename Function>
  Function Original() const {
    return reinterpret_cast<Function>(const_cast<void*>(original_));
  }

 private:
  const void* original_ = nullptr;
  std::vector<const void**> slots_;
};

}  // namespace testing_support
