/*
 * Finds the machine's active dial-up connections through a remote-access library loaded at run
 * time, and hangs them up once the user confirms. The library's name lives in a function-local
 * static that SetRemoteAccessLibrary replaces. OfferHangUp fills a fixed byte table through
 * RasEnumConnectionsA and asks with a confirmation dialog. It then reads each entry's handle out
 * of the table by offset and passes it to RasHangUpA.
 */
#include "transfer/dial_up.h"

#include <cstring>
#include <vector>

#include "dialogs/prompt_dialogs.h"
#include "resources/ids.h"
#include "transfer/error_report.h"
#include "win32/handles.h"
#include "win32/resources.h"
#include "win32/system_library.h"

namespace transfer {
namespace {

std::string& RemoteAccessLibrary() {
  static std::string library = "rasapi32.dll";
  return library;
}

using EnumConnections = DWORD(WINAPI*)(void* table, DWORD* bytes, DWORD* count);
using HangUp = DWORD(WINAPI*)(HANDLE connection);

// The connection handle follows the size field of each entry.
constexpr size_t kHandleOffset = sizeof(DWORD);

}  // namespace

void SetRemoteAccessLibrary(std::string nameOrPath) { RemoteAccessLibrary() = std::move(nameOrPath); }

void OfferHangUp() {
  win32::Module library(win32::LoadSystemLibrary(RemoteAccessLibrary()));
  if (!library) return;
  auto enumerate = win32::GetEntryPoint<EnumConnections>(library.get(), "RasEnumConnectionsA");
  if (!enumerate) {
    ErrorReport report("", false, "getprocaddr[RasEnumConnectionsA]", ::GetLastError());
    report.ReportStoredError();
    return;
  }

  std::vector<BYTE> table(kRasTableEntries * kRasConnectionSize, 0);
  const DWORD entrySize = kRasConnectionSize;
  // Only the first entry's size field is set; it tells the API which structure form the table
  // holds.
  std::memcpy(table.data(), &entrySize, sizeof entrySize);
  DWORD bytes = static_cast<DWORD>(table.size());
  DWORD count = 0;
  // A failed listing (more connections than the table holds, for one) may
  // still have set the count: it means no connections here.
  if (enumerate(table.data(), &bytes, &count) != 0 || count > kRasTableEntries) count = 0;
  if (count == 0) return;

  dialogs::ConfirmDialog question(win32::LoadResString(IDS_HANGUP_TEXT),
                                  win32::LoadResString(IDS_HANGUP_TITLE));
  question.quietPrompt = dialogs::QuietPrompt::HangUp;
  if (question.DoModal() != IDOK) return;
  auto hangUp = win32::GetEntryPoint<HangUp>(library.get(), "RasHangUpA");
  if (!hangUp) return;
  for (DWORD i = 0; i < count; ++i) {
    HANDLE connection = nullptr;
    // Entry i's handle sits at i * 412 + 4 bytes, for example byte 828 for entry 2; memcpy reads
    // it without assuming alignment.
    std::memcpy(&connection, table.data() + i * kRasConnectionSize + kHandleOffset,
                sizeof connection);
    hangUp(connection);
  }
}

}  // namespace transfer
