// Outside Windows there is no ANSI code page: every byte is a character.
#include "win32/code_page_text.h"

namespace win32 {

const LeadBytes& ProcessLeadBytes() {
  static const LeadBytes none;
  return none;
}

}  // namespace win32
