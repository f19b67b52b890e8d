#pragma once
// What went wrong with a secure connection to the update server, in the
// words the event log gives. A certificate problem is never worked around:
// not ignored, not retried in plain HTTP; the run ends in the user's choice.
#include <string>

namespace transfer {

// The reason in words for a WinINet error code of the secure channel or the
// server's certificate ("the server's certificate is for another name"); an
// empty text for any other code.
std::string CertificateProblem(unsigned long code);

}  // namespace transfer
