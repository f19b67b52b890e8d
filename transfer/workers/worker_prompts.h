#pragma once
// The prompts a worker shows on its own thread, owned by its progress
// dialog's window (so the dialog waits behind them), and how their answers
// read once the dialog may have been cancelled meanwhile.
#include <windows.h>

#include <string>

#include "transfer/worker_link.h"

namespace transfer {

enum class DiskFullAnswer { Retry, Cancel };

// The disk-full prompt (template 141, string 1035 as text, 1034 as title).
// A prompt that cannot be shown reads as Cancel: retrying a full disk with
// no one to ask would never end.
DiskFullAnswer AskDiskFull(WorkerLink& link);

// The confirmation of a cancel (template 142, strings 1032 and 1033), owned
// by the progress dialog; true for yes.
bool ConfirmCancel(WorkerLink& link);

}  // namespace transfer
