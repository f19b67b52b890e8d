/*
 * Makes the ENGLISH resource library the resource module while the object lives.
 */
#include "testing/english_resources.h"

#include "testing/scratch.h"
#include "win32/resources.h"

namespace testing_support {

EnglishResources::EnglishResources()
    : library_(::LoadLibraryA((DistFolder() + "\\Cadrelle\\ENGLISH\\gelvane.dll").c_str())) {
  if (library_) win32::SetResourceModule(library_.get());
}

EnglishResources::~EnglishResources() {
  // Cleared only when this object set it.
  if (library_) win32::SetResourceModule(nullptr);
}

}  // namespace testing_support
