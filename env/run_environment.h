#pragma once
// The run's folder record: language, folders, log paths and the family of
// the operating system. One per process; worker threads receive copies.
#include <string>

namespace env {

// Operating-system family.
enum OsKind : int {
  Win95 = 0,     // Windows 95 or 98
  WinNT = 1,     // Windows NT 4.0
  NtAfter4 = 2,  // any Windows NT after 4.0 (2000, XP and later)
};

class RunEnvironment {
 public:
  // Setting the empty text stores "ENGLISH".
  void SetLanguage(const std::string& language);
  std::string Language() const { return language_; }

  void SetWorkFolder(const std::string& folder) { workFolder_ = folder; }
  std::string WorkFolder() const { return workFolder_; }

  // Setting the empty text stores the parent of the current folder + "\".
  void SetInstallFolder(const std::string& folder);
  std::string InstallFolder() const { return installFolder_; }

  void SetSetupFolder(const std::string& folder) { setupFolder_ = folder; }
  std::string SetupFolder() const { return setupFolder_; }

  void SetIniFile(const std::string& file) { iniFile_ = file; }
  std::string IniFile() const { return iniFile_; }

  void SetCopyLogFile(const std::string& file) { copyLogFile_ = file; }
  std::string CopyLogFile() const { return copyLogFile_; }

  // The folder of the logs and the merged catalogue, as the start chose it
  // (ending in "\"; empty: none).
  void SetLogFolder(const std::string& folder) { logFolder_ = folder; }
  std::string LogFolder() const { return logFolder_; }

  void SetLogFile(const std::string& file) { logFile_ = file; }
  std::string LogFile() const { return logFile_; }

  void SetOsKind(OsKind kind) { osKind_ = kind; }
  OsKind GetOsKind() const { return osKind_; }

 private:
  std::string language_;
  std::string workFolder_;
  std::string installFolder_;
  std::string setupFolder_;
  std::string iniFile_;
  std::string copyLogFile_;
  std::string logFolder_;
  std::string logFile_;
  OsKind osKind_ = NtAfter4;
};

}  // namespace env
