#pragma once
// Appends one piece of text to a catalogue or log file in text mode ("at"),
// so every "\n" reaches the disk as CR LF. Returns false when the file cannot
// be opened or written.
//
// A step that writes several lines keeps an AppendCheck: a line that did not
// reach its file fails the step, since a copy list or merged catalogue with a
// line missing would install less than it records.
#include <windows.h>

#include <string>

namespace catalogue {

bool AppendCatalogueLine(const std::string& fileName, const std::string& text);

// The appends of one step: each is tried, and the first that failed is kept
// for the report.
class AppendCheck {
 public:
  bool Append(const std::string& fileName, const std::string& text);
  bool AllWritten() const noexcept { return failedFile_.empty(); }
  // The first file a line could not be appended to, and the system's reason.
  const std::string& FailedFile() const noexcept { return failedFile_; }
  DWORD Error() const noexcept { return error_; }

 private:
  std::string failedFile_;
  DWORD error_ = ERROR_SUCCESS;
};

}  // namespace catalogue
