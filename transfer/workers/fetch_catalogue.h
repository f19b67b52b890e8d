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

// The most a copy of the catalogue may hold: the larger of a fixed ceiling
// and a multiple of the installed copy's size. A body that goes past it
// stops there, is deleted and counts as a failed attempt (logged as a
// refusal). The ceiling alone would one day refuse a product that grew past
// it; the multiple alone would leave a first installation (no installed
// copy) without a bound, and would shrink with a small installed
// catalogue. 4 MiB compressed holds some 100,000 catalogue lines; a
// publication grows eightfold between two runs only by a change no
// installation should take unseen. So a server can make the client write at
// most twice the limit (two copies) per attempt, never without end.
constexpr uint64_t kCatalogueCeiling = 4ull << 20;
constexpr uint64_t kCatalogueGrowth = 8;
constexpr uint64_t CatalogueSizeLimit(uint64_t installedSize) {
  const uint64_t grown = installedSize > ~uint64_t{0} / kCatalogueGrowth
                             ? ~uint64_t{0}
                             : installedSize * kCatalogueGrowth;
  return grown > kCatalogueCeiling ? grown : kCatalogueCeiling;
}

// Neither copy is written past CatalogueSizeLimit(params.installedSize).
// Ends with WMU_DONE (both copies stay in the work folder), WMU_FAILED
// (after the attempts, at once on an Internet error or on writes that keep
// failing; no copy left behind) or WMU_CANCELLED (the user cancelled at the
// disk-full prompt).
void FetchCatalogue(const CatalogueParams& params, WorkerLink& link);

}  // namespace transfer
