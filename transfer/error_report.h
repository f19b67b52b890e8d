#pragma once
// Reports a failure to the user in a message box and, at the same time, as a
// line "caption : text" in the event log. Reporting never fails its caller.
#include <windows.h>

#include <string>

namespace transfer {

// The caption of our reports: string IDS_ERROR_CAPTION followed by `detail`
// as it stands (" CopyFile[...]", ": CoInitialize failed", ...).
std::string ErrorCaption(const std::string& detail);

class ErrorReport {
 public:
  // An empty log path means no log line is written.
  explicit ErrorReport(std::string logPath);
  // A complete stored report, shown later by ReportStoredError.
  ErrorReport(std::string logPath, bool quiet, std::string caption, DWORD errorCode);

  // Quiet: no message boxes, only log lines.
  void SetQuiet(bool quiet) { quiet_ = quiet; }

  // Builds the text from the stored code (unless it is 0), shows and logs it.
  void ReportStoredError();
  // Stores the caption and the system's text for the code (also for 0),
  // then shows and logs them.
  void ReportSystemError(const std::string& caption, DWORD errorCode);
  // Shows and logs the given texts; the stored report is not changed.
  void ReportText(const std::string& caption, const std::string& text);
  // Only the log line.
  void LogText(const std::string& caption, const std::string& text) const;
  // Only the message box (none when quiet): for a summary of failures that
  // were logged one by one.
  void ShowText(const std::string& caption, const std::string& text) const { Show(caption, text); }

  bool Quiet() const { return quiet_; }
  const std::string& LogPath() const { return logPath_; }
  const std::string& Caption() const { return caption_; }
  const std::string& Text() const { return text_; }
  DWORD ErrorCode() const { return errorCode_; }

  // The system's message for the code (with its line break), " #" and the
  // code in decimal. Without a message: " #" and the code.
  static std::string SystemErrorText(DWORD errorCode);

 private:
  void Show(const std::string& caption, const std::string& text) const;

  bool quiet_ = false;
  std::string logPath_;
  std::string caption_;
  std::string text_;
  DWORD errorCode_ = 0;
};

}  // namespace transfer
