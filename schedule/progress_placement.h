#pragma once
// The client's own placement of its files: both phases behind the progress
// dialog, the list in its schedule-update mode and the copy in its copy mode.
#include <memory>

#include "schedule/client_files.h"

namespace schedule {

std::unique_ptr<ClientFilesPlacement> MakeProgressPlacement();

}  // namespace schedule
