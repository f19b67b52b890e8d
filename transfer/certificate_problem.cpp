#include "transfer/certificate_problem.h"

namespace transfer {
namespace {

// WinINet's codes (wininet.h), kept here as numbers so that this table
// needs no system header.
const struct {
  unsigned long code;
  const char* reason;
} kProblems[] = {
    {12037, "the server's certificate has expired or is not yet valid"},  // SEC_CERT_DATE_INVALID
    {12038, "the server's certificate is for another name"},              // SEC_CERT_CN_INVALID
    {12040, "the server sent the client from HTTPS to plain HTTP"},  // HTTPS_TO_HTTP_ON_REDIR
    {12044, "the server asks for a client certificate"},  // CLIENT_AUTH_CERT_NEEDED
    {12045, "the server's certificate comes from an authority this computer does not trust"},
    {12055, "the server's certificate has errors"},                       // SEC_CERT_ERRORS
    {12056, "the server's certificate could not be checked for revocation"},  // SEC_CERT_NO_REV
    {12057, "the server's certificate failed its revocation check"},      // SEC_CERT_REV_FAILED
    {12157, "no secure channel to the server could be set up"},  // SECURITY_CHANNEL_ERROR
    {12169, "the server's certificate is invalid"},                       // SEC_INVALID_CERT
    {12170, "the server's certificate has been revoked"},                 // SEC_CERT_REVOKED
    {12175, "the secure channel to the server failed"},                   // SECURE_FAILURE
    {12179, "the server's certificate has a weak signature"},  // SEC_CERT_WEAK_SIGNATURE
};

}  // namespace

std::string CertificateProblem(unsigned long code) {
  for (const auto& problem : kProblems)
    if (problem.code == code) return problem.reason;
  return {};
}

}  // namespace transfer
