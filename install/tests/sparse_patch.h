#pragma once
// Patches in the client's format for the tests under Wine, where the client's
// liblzma has no encoder and the publisher's patch maker does not run: a
// target of the base's length that differs from it in a few places, the
// unchanged runs added to the base (zeros in the difference stream), the
// changed runs copied from the extra stream. The streams are raw LZMA2 that
// the reader decodes like any: the bytes in stored chunks, and the runs of
// zeros in chunks of 4096, 512 and 64 zeros that liblzma compressed once.
#include <string>

namespace install_testing {

// Empty when the two differ in length.
std::string SparsePatch(const std::string& base, const std::string& target);

}  // namespace install_testing
