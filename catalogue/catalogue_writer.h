#pragma once
// Appends one piece of text to a catalogue or log file in text mode ("at"),
// so every "\n" reaches the disk as CR LF. Returns false when the file cannot
// be opened or written: the callers in this folder treat that as the line
// not written, and the update run learns of it when it checks its results.
#include <string>

namespace catalogue {

bool AppendCatalogueLine(const std::string& fileName, const std::string& text);

}  // namespace catalogue
