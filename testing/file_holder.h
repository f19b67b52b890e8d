#pragma once
// Test support: another process that holds a file open without sharing,
// as a virus scanner or an indexer does for a moment.
#include <windows.h>

#include <string>

#include "win32/handles.h"

namespace testing_support {

class FileHolder {
 public:
  // Starts the holder on `path` for `ms` milliseconds (0: until this object
  // ends) and returns once it holds the file.
  FileHolder(const std::string& path, DWORD ms);
  ~FileHolder();
  FileHolder(const FileHolder&) = delete;
  FileHolder& operator=(const FileHolder&) = delete;

  // The holder has the file open (it may since have let go, after `ms`).
  bool Holding() const { return holding_; }
  // Waits for the holder to end; its exit code.
  DWORD Finish();

 private:
  win32::KernelHandle process_;
  bool holding_ = false;
};

// Runs another process that opens `path` for writing: 0 when it could, else
// the system's code it met.
DWORD OpenForWritingElsewhere(const std::string& path);

}  // namespace testing_support
