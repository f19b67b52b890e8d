#pragma once
// Binary patches between two versions of a file: Debian's bsdiff finds the
// difference (on the maker's computer) and liblzma compresses its three
// streams; the client reads them back with liblzma and rebuilds the new file.
// Pure: no <windows.h>. The reading half is cross-built for the client
// (library qv_delta) and built natively with the making half for the
// publisher.
#include <cstdint>
#include <string>
#include <vector>

namespace delta {

// Applies the patch at `patchPath` to the file at `basePath`, writing
// `outPath` (made new, replacing what is there). Memory stays bounded
// whatever the files' sizes: the base is read through a small window as the
// patch moves over it, the output is written as it is made, and each of the
// three decoders holds at most kLargestDictionary bytes. False with
// `problem` on any failure (a patch that is damaged, cut short or made for
// another base). `outPath` is created only once the patch's header and the
// base have passed their checks, so a refusal for either leaves what lies
// there untouched; a failure after that removes it.
bool ApplyPatchFile(const std::string& basePath, const std::string& patchPath,
                    const std::string& outPath, std::string& problem);

// Publisher side (built natively only): runs the bsdiff program, which must
// be on the PATH (Debian's package bsdiff).
bool MakePatch(const std::vector<uint8_t>& base, const std::vector<uint8_t>& target,
               std::vector<uint8_t>& patch, std::string& problem);

}  // namespace delta
