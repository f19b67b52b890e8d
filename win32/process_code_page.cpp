// The process's ANSI code page as the system reports it.
#include <windows.h>

#include "win32/code_page_text.h"

namespace win32 {

namespace {
LeadBytes ReadProcessLeadBytes() {
  CPINFO info{};
  if (!::GetCPInfo(CP_ACP, &info)) return LeadBytes();
  return LeadBytes::FromRangeList(info.LeadByte, sizeof info.LeadByte);
}
}  // namespace

const LeadBytes& ProcessLeadBytes() {
  // The ANSI code page is fixed for the life of the process.
  static const LeadBytes lead = ReadProcessLeadBytes();
  return lead;
}

}  // namespace win32
