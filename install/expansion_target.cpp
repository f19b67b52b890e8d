#include "install/expansion_target.h"

#include "env/path_text.h"

namespace install {

std::string FileNameOf(const std::string& path) {
  auto cut = path.find_last_of('\\');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string ExpandedTarget(const std::string& relativeSource, const std::string& expandedName) {
  std::string target = env::ToUpper(relativeSource);
  static const std::string kDownloaded = "INSTALL_";
  for (auto at = target.find(kDownloaded); at != std::string::npos;
       at = target.find(kDownloaded, at + kDownloaded.size() - 1))
    target.erase(at + kDownloaded.size() - 1, 1);

  std::string expandedFile = FileNameOf(expandedName);
  auto dot = expandedFile.find('.');
  // The LZ library keeps the dot of "README._" when the header names no
  // missing character: that is a name without extension, too.
  bool noExtension = dot == std::string::npos || dot + 1 == expandedFile.size();
  if (noExtension) {
    auto nameStart = target.find_last_of('\\');
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    auto firstDot = target.find('.', nameStart);
    if (firstDot != std::string::npos) target.erase(firstDot);
  } else if (!target.empty()) {
    target.back() = env::ToUpper(std::string(1, expandedFile.back()))[0];
  }
  return target;
}

std::string CatalogueTarget(const std::string& name, const std::string& expandedName) {
  std::string target = name;
  if (expandedName.empty()) return target;
  for (char& c : target)
    if (c == '_') c = expandedName.back();
  return target;
}

}  // namespace install
