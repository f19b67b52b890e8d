#pragma once
// Where the installation tests find the programs this build made.
#include <cstdlib>
#include <string>

#include "testing/scratch.h"

namespace install_tests {

// A file of the build folder, as a Windows path ("install\\setup.exe").
inline std::string BuildFile(const std::string& relative) {
  const char* build = std::getenv("QV_BUILD");
  return build ? testing_support::WinePath(build) + "\\" + relative : relative;
}

}  // namespace install_tests
