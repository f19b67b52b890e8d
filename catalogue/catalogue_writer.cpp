#include "catalogue/catalogue_writer.h"

#include "win32/files.h"

namespace catalogue {

bool AppendCatalogueLine(const std::string& fileName, const std::string& text) {
  return win32::AppendText(fileName, text);
}

}  // namespace catalogue
