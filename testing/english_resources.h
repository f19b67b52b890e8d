#pragma once
// Test support: the build's ENGLISH resource library as the resource module,
// for tests of code that loads its texts and templates from it.
#include <windows.h>

#include "win32/handles.h"

namespace testing_support {

class EnglishResources {
 public:
  // Loads build/dist's ENGLISH gelvane.dll and makes it the resource module;
  // get() is null when the library is missing.
  EnglishResources();
  // Leaves no resource module behind, then frees the library.
  ~EnglishResources();
  EnglishResources(const EnglishResources&) = delete;
  EnglishResources& operator=(const EnglishResources&) = delete;

  HMODULE get() const noexcept { return library_.get(); }

 private:
  win32::Module library_;
};

}  // namespace testing_support
