#pragma once
// Test support: tests of texts in a double-byte code page. Their programs run
// a second time with Wine in code page 932 (qv_run_in_code_page_932); in the
// ordinary run these tests are skipped.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "testing/shift_jis.h"

namespace testing_support {

// Base of every fixture whose name ends in "CodePage932".
class CodePage932Test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::GetACP() == 932) return;
    const char* wanted = std::getenv("QV_CODE_PAGE");
    if (wanted && std::string(wanted) == "932")
      FAIL() << "the run asked for code page 932 but the process has " << ::GetACP();
    GTEST_SKIP() << "runs in code page 932 only";
  }
};

}  // namespace testing_support
