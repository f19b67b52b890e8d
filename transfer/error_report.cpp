/*
 * Shows failures in a message box unless quiet, and appends them as "caption : text" lines to the
 * log file when a path is set. Each Report method builds or takes the text, then calls Show and
 * LogText in that order. ReportSystemError and ReportStoredError format the code through
 * SystemErrorText. Only ReportSystemError changes the stored caption and code.
 */
#include "transfer/error_report.h"

#include "resources/ids.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/message_box.h"
#include "win32/resources.h"

namespace transfer {

std::string ErrorCaption(const std::string& detail) {
  return win32::LoadResString(IDS_ERROR_CAPTION) + detail;
}

ErrorReport::ErrorReport(std::string logPath) : logPath_(std::move(logPath)) {}

ErrorReport::ErrorReport(std::string logPath, bool quiet, std::string caption, DWORD errorCode)
    : quiet_(quiet), logPath_(std::move(logPath)), caption_(std::move(caption)),
      errorCode_(errorCode) {}

std::string ErrorReport::SystemErrorText(DWORD errorCode) {
  // Code 5 gives its system message followed by " #5".
  return win32::Format("%s #%d", win32::SystemMessage(errorCode).c_str(), static_cast<int>(errorCode));
}

void ErrorReport::ReportStoredError() {
  // With code 0, text_ keeps whatever it held, which is empty for a report built by the
  // four-argument constructor.
  if (errorCode_ != 0) text_ = SystemErrorText(errorCode_);
  Show(caption_, text_);
  LogText(caption_, text_);
}

void ErrorReport::ReportSystemError(const std::string& caption, DWORD errorCode) {
  caption_ = caption;
  errorCode_ = errorCode;
  text_ = SystemErrorText(errorCode);
  Show(caption_, text_);
  LogText(caption_, text_);
}

void ErrorReport::ReportText(const std::string& caption, const std::string& text) {
  Show(caption, text);
  LogText(caption, text);
}

void ErrorReport::LogText(const std::string& caption, const std::string& text) const {
  if (logPath_.empty()) return;
  // A missing log file is created first and its handle closed at once; the append then adds the
  // line.
  if (!win32::PathExists(logPath_) && win32::FitsPathBuffer(logPath_)) {
    win32::FileHandle created(::CreateFileA(logPath_.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                            nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  win32::AppendText(logPath_, caption + " : " + text + "\n");
}

void ErrorReport::Show(const std::string& caption, const std::string& text) const {
  // Owned by the dialog that is up, if any, so that it waits for the answer.
  if (!quiet_) win32::ShowMessageBox(text, caption, MB_ICONINFORMATION | MB_OK);
}

}  // namespace transfer
