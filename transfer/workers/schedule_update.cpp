/*
 * Builds the copy list for the "ScheduleUpdate" set on the worker thread, then posts WMU_DONE
 * through the link.
 */
#include "transfer/workers/schedule_update.h"

#include "catalogue/copy_list.h"
#include "transfer/progress_messages.h"

namespace transfer {

void RunScheduleUpdate(const ScheduleParams& params, WorkerLink& link) {
  // A null environment pointer falls back to a default-constructed environment; either way the
  // build gets its own copy.
  env::RunEnvironment environment = params.environment ? *params.environment : env::RunEnvironment();
  catalogue::BuildCopyList(environment, *params.copyList, "ScheduleUpdate", params.targetFolder,
                           params.catalogueFile, params.directoryMapFile);
  link.Post(WMU_DONE);
}

}  // namespace transfer
