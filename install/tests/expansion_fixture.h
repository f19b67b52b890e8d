#pragma once
// A run's folders for the expansion tests: a work folder whose own path has
// dots, underscores and "install_" in it, the copy log, a quiet error
// report, and SZDD files made by our compressor.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "env/run_environment.h"
#include "szdd.h"
#include "testing/scratch.h"
#include "transfer/error_report.h"

namespace install_tests {

class ExpansionFixture : public ::testing::Test {
 protected:
  ExpansionFixture() : report_(scratch_.Path("quorvex.log")) {
    report_.SetQuiet(true);
    std::string folder = scratch_.Path("first.last");
    ::CreateDirectoryA(folder.c_str(), nullptr);
    folder += "\\install_x";
    ::CreateDirectoryA(folder.c_str(), nullptr);
    folder += "\\DUVERUR";
    ::CreateDirectoryA(folder.c_str(), nullptr);
    work_ = folder + "\\";
    ::CreateDirectoryA((work_ + "INSTALL_").c_str(), nullptr);
    run_.SetLanguage("ENGLISH");
    run_.SetWorkFolder(work_);
    run_.SetInstallFolder(scratch_.Path("client") + "\\");
    run_.SetCopyLogFile(scratch_.Path("webcopy.log"));
    testing_support::WriteFileBytes(run_.CopyLogFile(), "");
  }

  // Writes `bytes` compressed under the work folder; `relative` is the
  // compressed name (README._) and `missing` the character it replaced.
  void WriteCompressed(const std::string& relative, const std::string& bytes, char missing) {
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    std::vector<uint8_t> packed = szdd::Compress(data, missing);
    testing_support::WriteFileBytes(work_ + relative, std::string(packed.begin(), packed.end()));
  }
  std::string CopyLog() const { return testing_support::ReadFileBytes(run_.CopyLogFile()); }
  std::string EventLog() const { return testing_support::ReadFileBytes(scratch_.Path("quorvex.log")); }

  testing_support::ScratchFolder scratch_;
  std::string work_;
  env::RunEnvironment run_;
  transfer::ErrorReport report_;
};

}  // namespace install_tests
