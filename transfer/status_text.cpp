/*
 * Maps WinINet status notifications to resource string ids, tells which notifications carry text,
 * cleans that text and puts it into a resource string. The functions share no state and can be
 * called in any order. StatusInfoText yields the text that FormatStatusText inserts for "%s".
 */
#include "transfer/status_text.h"

namespace transfer {
namespace {

// WinINet's status codes (wininet.h), kept here so that this file needs no
// Windows header.
enum : unsigned long {
  // These values must stay equal to the Windows constants. If one differs, its code silently falls
  // to the default text in StatusStringId.
  kResolvingName = 10,
  kNameResolved = 11,
  kConnectingToServer = 20,
  kConnectedToServer = 21,
  kSendingRequest = 30,
  kRequestSent = 31,
  kReceivingResponse = 40,
  kResponseReceived = 41,
  kCtlResponseReceived = 42,
  kPrefetch = 43,
  kClosingConnection = 50,
  kConnectionClosed = 51,
  kHandleCreated = 60,
  kHandleClosing = 70,
  kRequestComplete = 100,
  kRedirect = 110,
};

// StatusInfoText checks this bound as an index. A 2048-character text passes, but a byte at index
// 2048 empties the whole result.
constexpr size_t kLongestInfo = 2048;

}  // namespace

// Several codes share one id: the six request and response phases share one, and handle creation
// and closing share another. Any unlisted code, such as 0, gets the default.
unsigned StatusStringId(unsigned long status) {
  switch (status) {
    case kResolvingName: return 1037;
    case kNameResolved: return 1038;
    case kConnectingToServer: return 1039;
    case kConnectedToServer: return 1040;
    case kSendingRequest:
    case kRequestSent:
    case kReceivingResponse:
    case kResponseReceived:
    case kCtlResponseReceived:
    case kPrefetch: return 1041;
    case kClosingConnection: return 1042;
    case kConnectionClosed: return 1043;
    case kHandleCreated:
    case kHandleClosing: return 1012;
    case kRequestComplete: return 1044;
    case kRedirect: return 1045;
    default: return 1031;
  }
}

// Only name resolution, connecting and redirect qualify. For example, kRequestSent returns false
// here although StatusStringId gives it a text.
bool StatusCarriesText(unsigned long status) {
  return status == kResolvingName || status == kNameResolved || status == kConnectingToServer ||
         status == kConnectedToServer || status == kRedirect;
}

// Reading stops at `length` or the first NUL, whichever comes first. For example, "host\0junk"
// with length 9 gives "host". A null pointer gives an empty result.
std::string StatusInfoText(const char* info, size_t length) {
  if (!info) return {};
  std::string text;
  for (size_t i = 0; i < length && info[i] != '\0'; ++i) {
    auto c = static_cast<unsigned char>(info[i]);
    // One bad byte discards everything read so far instead of truncating.
    if (c < 0x20 || c == 0x7F || i >= kLongestInfo) return {};
    text.push_back(static_cast<char>(c));
  }
  return text;
}

std::string FormatStatusText(const std::string& resourceText, const std::string& info) {
  // Without "%s" nothing is rewritten, so "100%%" comes back as "100%%", unlike printf.
  if (resourceText.find("%s") == std::string::npos) return resourceText;
  std::string out;
  // Only the first "%s" inserts `info`. With "A %s B %s" and "x" the result is "A x B ".
  bool argumentUsed = false;
  for (size_t i = 0; i < resourceText.size(); ++i) {
    char c = resourceText[i];
    // The '\0' sentinel makes a lone '%' at the end match neither directive, so it is copied as
    // is.
    char next = i + 1 < resourceText.size() ? resourceText[i + 1] : '\0';
    if (c == '%' && next == '%') {
      out.push_back('%');
      ++i;
    } else if (c == '%' && next == 's') {
      if (!argumentUsed) out += info;
      argumentUsed = true;
      ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace transfer
