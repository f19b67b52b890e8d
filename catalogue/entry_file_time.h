#pragma once
// The file time of a catalogue entry as the system's FILETIME.
#include <windows.h>

#include "catalogue/catalogue_entry.h"

namespace catalogue {

inline FILETIME EntryFileTime(const CatalogueEntry& entry) {
  FILETIME time;
  time.dwLowDateTime = entry.FileTimeLow();
  time.dwHighDateTime = entry.FileTimeHigh();
  return time;
}

}  // namespace catalogue
