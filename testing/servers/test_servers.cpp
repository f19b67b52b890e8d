#include "testing/servers/test_servers.h"

#include <windows.h>
#include <wincrypt.h>

#include <cstdlib>

#include "testing/scratch.h"

namespace testing_support {
namespace {

std::string ServersFolder() {
  const char* build = std::getenv("QV_BUILD");
  return build ? WinePath(std::string(build) + "/servers") : std::string();
}

int PortFromFile(const std::string& path) { return std::atoi(ReadFileBytes(path).c_str()); }

}  // namespace

int ServerPort(const std::string& kind) { return PortFromFile(ServerStateFolder(kind) + "\\port"); }

std::string ServerAddress(const std::string& kind) {
  return "127.0.0.1:" + std::to_string(ServerPort(kind));
}

std::string ServerAddressForProxy(const std::string& kind) {
  return "localhost:" + std::to_string(ServerPort(kind));
}

int RefusedPort() { return PortFromFile(ServerStateFolder("fault") + "\\refused.port"); }

int SlowPort() { return PortFromFile(ServerStateFolder("nginx") + "\\slow.port"); }

int TlsPort(const std::string& certificate) {
  return PortFromFile(ServerStateFolder("nginx") + "\\" + certificate + ".port");
}

std::string SecureServerName(const std::string& certificate) {
  // The certificates name "localhost": under Wine an address matches no name.
  return "https://localhost:" + std::to_string(TlsPort(certificate));
}

std::string TrustTestAuthority() {
  const std::string path = ServersFolder() + "\\tls\\authority.der";
  const std::string der = ReadFileBytes(path);
  if (der.empty()) return "no test authority at " + path;
  HCERTSTORE store = ::CertOpenStore(CERT_STORE_PROV_SYSTEM_A, 0, 0,
                                     CERT_SYSTEM_STORE_LOCAL_MACHINE, "Root");
  if (!store) return "CertOpenStore(Root) failed #" + std::to_string(::GetLastError());
  const BOOL added = ::CertAddEncodedCertificateToStore(
      store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
      static_cast<DWORD>(der.size()), CERT_STORE_ADD_USE_EXISTING, nullptr);
  const DWORD error = ::GetLastError();
  ::CertCloseStore(store, 0);
  return added ? std::string() : "CertAddEncodedCertificateToStore failed #" + std::to_string(error);
}

std::string ServerStateFolder(const std::string& kind) { return ServersFolder() + "\\" + kind; }

std::string ServedFolder() { return ServersFolder() + "\\www"; }

}  // namespace testing_support
