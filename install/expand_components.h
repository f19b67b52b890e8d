#pragma once
// Expansion of the downloaded component files into their folders below the
// work folder, with the copy log and the catalogue's time stamps.
#include <string>

#include "catalogue/text_list.h"
#include "env/run_environment.h"
#include "install/retry_prompt.h"
#include "transfer/error_report.h"

namespace install {

// For each entry of `downloaded` (paths relative to the work folder, front
// to back): expands it with the LZ library to its ExpandedTarget (creating
// one folder level), appends the target's relative path to the copy log,
// and sets its last-write time from key "Install\<file name>" of section
// "Install" of the work folder's versions.ini when that key exists.
//
// A source or target that will not open, or a failing copy, is logged with
// the system's cause and asks `retry` with that cause; giving up ends the whole operation
// with false, later entries untouched. An entry that is not a safe relative path
// (or whose target is not) is skipped with a log line. A compressed file
// that expands to another length than its header gives is damaged: it is
// reported, its partial target deleted, and the operation ends with false.
bool ExpandComponentFiles(const env::RunEnvironment& run, const catalogue::TextList& downloaded,
                          const RetryPrompt& retry, transfer::ErrorReport& report);

}  // namespace install
