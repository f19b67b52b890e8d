#pragma once
// The Windows NT version the program runs on, for what only newer systems
// have (kernel object namespaces from 5.0, integrity labels from 6.0).

namespace win32 {

// True on Windows NT of this major version or later; false on 95/98/ME.
bool IsNtVersionAtLeast(unsigned major);

}  // namespace win32
