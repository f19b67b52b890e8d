/*
 * Turns a byte source into lines. Refill loads one fixed-size chunk into the buffer, and Next
 * searches it for line feeds, carrying a partial line across refills.
 */
#include "catalogue/catalogue_lines.h"

#include <algorithm>
#include <cstring>

namespace catalogue {

size_t FileByteSource::Read(char* buffer, size_t size) {
  if (!file_) return 0;
  return std::fread(buffer, 1, size, file_);
}

bool FileByteSource::Failed() const { return !file_ || std::ferror(file_) != 0; }

size_t TextByteSource::Read(char* buffer, size_t size) {
  size_t n = std::min(size, text_.size());
  if (n == 0) return 0;  // an empty view may hold no pointer at all
  std::memcpy(buffer, text_.data(), n);
  text_.remove_prefix(n);
  return n;
}

// A chunk size of 0 becomes 1, so a read never asks for zero bytes, which would look like the end.
CatalogueLineReader::CatalogueLineReader(ByteSource& source, size_t chunkSize)
    : source_(source), buffer_(chunkSize == 0 ? 1 : chunkSize) {}

bool CatalogueLineReader::Refill() {
  if (atEnd_) return false;
  pos_ = 0;
  end_ = source_.Read(buffer_.data(), buffer_.size());
  // Once the source gives 0, atEnd_ stays set and the source is not asked again.
  if (end_ == 0) atEnd_ = true;
  return end_ != 0;
}

bool CatalogueLineReader::Next(std::string& line) {
  line.clear();
  bool gotBytes = false;
  for (;;) {
    // gotBytes lets a last line without a line feed count: "a\nb" gives "a", then "b", then false,
    // while "a\n" gives only "a".
    if (pos_ == end_ && !Refill()) return gotBytes;
    gotBytes = true;
    const char* start = buffer_.data() + pos_;
    const char* feed = static_cast<const char*>(std::memchr(start, '\n', end_ - pos_));
    if (!feed) {
      line.append(start, end_ - pos_);
      pos_ = end_;
      continue;
    }
    line.append(start, static_cast<size_t>(feed - start));
    pos_ += static_cast<size_t>(feed - start) + 1;
    // The line is whole by now, so a carriage return split from its line feed by a chunk boundary
    // is still dropped. One that is not before a line feed stays.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }
}

std::vector<std::string> SplitCatalogueLines(std::string_view text, size_t chunkSize) {
  TextByteSource source(text);
  CatalogueLineReader reader(source, chunkSize);
  std::vector<std::string> lines;
  std::string line;
  while (reader.Next(line)) lines.push_back(line);
  return lines;
}

}  // namespace catalogue
