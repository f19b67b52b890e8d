#include "catalogue/catalogue_writer.h"

#include "win32/files.h"

namespace catalogue {

bool AppendCatalogueLine(const std::string& fileName, const std::string& text) {
  return win32::AppendText(fileName, text);
}

bool AppendCheck::Append(const std::string& fileName, const std::string& text) {
  ::SetLastError(ERROR_SUCCESS);
  if (AppendCatalogueLine(fileName, text)) return true;
  if (failedFile_.empty()) {
    error_ = ::GetLastError();
    // A write that failed without a code is still a failed write.
    if (error_ == ERROR_SUCCESS) error_ = ERROR_WRITE_FAULT;
    failedFile_ = fileName.empty() ? std::string("?") : fileName;
  }
  return false;
}

}  // namespace catalogue
