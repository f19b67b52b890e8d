#pragma once
// What each mode of the progress dialog hands to its worker. The first field
// of every record is the dialog's window, filled in just before the worker
// starts. Texts are the worker's own copies; lists and sessions named by
// pointer belong to the dialog's caller, which leaves them alone until the
// dialog has ended (and with it the worker).
#include <windows.h>
#include <wininet.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "catalogue/text_list.h"
#include "env/run_environment.h"

namespace transfer {

class ServerSession;

enum class ProgressMode : int {
  FetchCatalogue = 1,
  DownloadComponents = 2,
  ConnectServer = 3,
  RunScheduleUpdate = 4,
  CopyFiles = 5,
};

// Mode 1: fetch "/versions.in_" twice into the work folder.
struct CatalogueParams {
  HWND dialog = nullptr;
  HINTERNET connection = nullptr;
  std::string workFolder;  // ends with "\"
  ServerSession* session = nullptr;  // its status texts go to the dialog
  // Also fetch "/versions.sig", the catalogue's signature, into the work
  // folder once the catalogue has arrived (an installation with a maker's key).
  bool fetchSignature = false;
  // The installed catalogue's size (0 without one): with a fixed ceiling,
  // it bounds what a copy of the server's may hold.
  uint64_t installedSize = 0;
};

// A further check of each downloaded file (download folder, relative path),
// run on the worker thread after the CRC check passed: empty when the file
// passes, else the reason it is refused, for the event log.
using DownloadCheck =
    std::function<std::string(const std::string& folder, const std::string& relativePath)>;

// A file of a download step that the download folder's catalogue does not
// list (a patch, listed in a section of its own): the most it may hold, and
// the check that takes the place of the CRC's and of the further check.
struct OwnListing {
  uint64_t size = 0;
  DownloadCheck check;
};
using OwnListings = std::map<std::string, OwnListing>;  // by queue entry

// Mode 2: fetch every file of the queue into the download folder.
struct DownloadParams {
  HWND dialog = nullptr;
  // Server-relative paths with backslashes; the worker removes each one that
  // arrived and passed its check, so at the end it holds what is missing.
  catalogue::TextList* queue = nullptr;
  HINTERNET connection = nullptr;
  std::string downloadFolder;  // ends with "\"
  std::string directoryName;   // section of the downloads' catalogue entries
  // The run's session. A retry after a failed transfer replaces it: the
  // caller finds the new one here when the dialog has ended.
  std::unique_ptr<ServerSession>* session = nullptr;
  DownloadCheck furtherCheck;  // none: the CRC decides alone
  // Files the step can do without (the caller has another way to what they
  // give): one that is refused, or whose transfer fails, is not asked about
  // nor tried again (a body cut short is still continued), but left out of
  // the queue and named in `leftOut`.
  std::shared_ptr<const OwnListings> ownListings;
  catalogue::TextList* leftOut = nullptr;
};

// Mode 3: connect the session.
struct ConnectParams {
  HWND dialog = nullptr;
  ServerSession* session = nullptr;
};

// Mode 4: the copy list of the set "ScheduleUpdate" (BuildCopyList).
struct ScheduleParams {
  HWND dialog = nullptr;
  const env::RunEnvironment* environment = nullptr;  // the worker passes a copy on
  std::string targetFolder;
  catalogue::TextList* copyList = nullptr;
  std::FILE* catalogueFile = nullptr;     // the install folder's versions.ini, open
  std::FILE* directoryMapFile = nullptr;  // its directories.ini, open
};

// Mode 5: copy the listed files from the source folder into the destination.
struct CopyParams {
  HWND dialog = nullptr;
  std::string destinationFolder;  // without a trailing backslash
  std::string sourcePath;         // the source folder is its part up to the last "\"
  catalogue::TextList fileNames;  // relative to both folders
};

}  // namespace transfer
