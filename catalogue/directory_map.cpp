/*
 * Turns the lines of one directory set into directory names. Each line loses its "=" signs and
 * gets the language and system name substituted. On the NT family, driver directories are repeated
 * for each older driver folder.
 */
#include "catalogue/directory_map.h"

#include "catalogue/catalogue_reader.h"
#include "catalogue/catalogue_text.h"

namespace catalogue {

std::string OsNameFor(env::OsKind osKind) {
  switch (osKind) {
    case env::Win95:
      return "Win95";
    case env::WinNT:
    case env::NtAfter4:
      return "WinNT_2000";
  }
  // Reached only for a value outside these enumerators; "$(OS)" then becomes empty.
  return std::string();
}

void ExpandDirectoryLine(const std::string& line, const std::string& language,
                         env::OsKind osKind, TextList& directories) {
  const std::string osName = OsNameFor(osKind);
  std::string text = ReplaceAll(RemoveAll(line, '='), "$(LANGUAGE)", language);
  text = ReplaceAll(text, "$(OS)", osName);
  directories.push_back(text);
  if (text.find("Drivers") == std::string::npos) return;
  if (osKind != env::WinNT && osKind != env::NtAfter4) return;
  // The older systems' driver folders serve the newer ones too.
  std::string older = ReplaceAll(text, osName, "Win95");
  directories.push_back(older);
  std::string nt = ReplaceAll(older, "Win95", "WinNT");
  directories.push_back(nt);
  if (osKind == env::NtAfter4) directories.push_back(ReplaceAll(nt, "WinNT", "Win2000"));
}

bool ExpandDirectoryMap(std::FILE* directoryMap, const std::string& setName,
                        const std::string& language, env::OsKind osKind, TextList& directories) {
  TextList lines;
  if (!ReadCatalogueSection(setName, directoryMap, lines)) return false;
  for (const auto& line : lines) ExpandDirectoryLine(line, language, osKind, directories);
  return true;
}

}  // namespace catalogue
