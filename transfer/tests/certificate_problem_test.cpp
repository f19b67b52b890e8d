// The words the event log gives for a failed secure connection.
#include <gtest/gtest.h>

#include <string>

#include "transfer/certificate_problem.h"

namespace {

using transfer::CertificateProblem;

// Each certificate or secure-channel error code must give exactly this phrase. Any rewording of a
// phrase has to change this table too.
TEST(CertificateProblem, EachCertificateCodeHasItsReason) {
  const struct {
    unsigned long code;
    const char* reason;
  } cases[] = {
      {12037, "the server's certificate has expired or is not yet valid"},
      {12038, "the server's certificate is for another name"},
      {12040, "the server sent the client from HTTPS to plain HTTP"},
      {12045, "the server's certificate comes from an authority this computer does not trust"},
      {12055, "the server's certificate has errors"},
      {12056, "the server's certificate could not be checked for revocation"},
      {12057, "the server's certificate failed its revocation check"},
      {12169, "the server's certificate is invalid"},
      {12170, "the server's certificate has been revoked"},
      {12175, "the secure channel to the server failed"},
  };
  for (const auto& c : cases) EXPECT_EQ(CertificateProblem(c.code), c.reason) << c.code;
}

// Codes outside that set give an empty string rather than a generic phrase. These include
// connection failures, success (0) and the non-WinINet value 5.
TEST(CertificateProblem, OtherFailuresAreNoCertificateProblem) {
  // Refused, timed out, name not resolved, cancelled, success.
  for (unsigned long code : {12029ul, 12002ul, 12007ul, 12017ul, 0ul, 5ul})
    EXPECT_EQ(CertificateProblem(code), "") << code;
}

}  // namespace
