#pragma once
// Mode 1 of the progress dialog: the server catalogue "/versions.in_",
// fetched twice into the work folder (versions.in_ and versions.tmp) until
// both copies agree, are complete, came with status 200 and are at least
// 5000 bytes long; 4 attempts.
#include <cstdint>

#include "transfer/worker_link.h"
#include "transfer/worker_params.h"

namespace transfer {

constexpr uint64_t kSmallestCatalogue = 5000;
constexpr int kCatalogueAttempts = 4;

// Ends with WMU_DONE (both copies stay in the work folder), WMU_FAILED
// (after the attempts, at once on an Internet error or on writes that keep
// failing; no copy left behind) or WMU_CANCELLED (the user cancelled at the
// disk-full prompt).
void FetchCatalogue(const CatalogueParams& params, WorkerLink& link);

}  // namespace transfer
