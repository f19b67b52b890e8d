#pragma once
// What the installation folder's catalogue may claim after a run. The merged
// catalogue (tempvers.ini) carries the server's line for every selected key
// as soon as the selection is made; a key whose file never arrived must keep
// the line it had before, or the next run would take the old file for the new
// one and never fetch it again. No system calls.
#include <string>
#include <string_view>

#include "catalogue/catalogue_index.h"
#include "catalogue/text_list.h"

namespace client {

// The section and key of the whole catalogue's stamp (section "Root").
inline constexpr const char* kRootSection = "Root";
inline constexpr const char* kCatalogueKey = "versions.ini";

// `merged` (the text of tempvers.ini) with every line of a key in `unfetched`
// replaced by that key's line in `local` (the catalogue of the installation,
// same section), or dropped when the installation has none. When anything
// was not fetched, the stamp of the whole catalogue is treated the same way:
// a catalogue that still lacks files is not the server's catalogue, and the
// next run has to look at the components again. Keys compare without regard
// to case; lines end in CR LF as the text-mode writes made them.
std::string KeepLocalLinesFor(std::string_view merged, const catalogue::CatalogueIndex& local,
                              const catalogue::TextList& unfetched);

// The copy log without the lines that name a file of `unfetched`: those
// files are not in the work folder as the server's, so nothing may copy them
// into the installation.
std::string WithoutListedFiles(std::string_view copyLog, const catalogue::TextList& unfetched);

// A server catalogue the run can work with: section "Root" holds the stamp
// "versions.ini" as a whole entry (version, file time, size and CRC fields).
// A page the server sent in place of the catalogue has none.
bool IsUsableServerCatalogue(const catalogue::CatalogueIndex& server);

}  // namespace client
