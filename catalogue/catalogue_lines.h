#pragma once
// Lines of a catalogue file as every reader sees them: a carriage return
// directly before a line feed is dropped, each line feed ends a line, a last
// line without a line feed is still a line, and a line may be of any length.
// Files are read as bytes, so the result is the same on every platform (an
// open file handed to the open-file readers should be opened with "rb").
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace catalogue {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `size` bytes; 0 at the end or after a failure.
  virtual size_t Read(char* buffer, size_t size) = 0;
  virtual bool Failed() const = 0;
};

// Reads an open file from its current position; the file stays open.
class FileByteSource final : public ByteSource {
 public:
  explicit FileByteSource(std::FILE* file) : file_(file) {}
  size_t Read(char* buffer, size_t size) override;
  bool Failed() const override;

 private:
  std::FILE* file_;
};

class TextByteSource final : public ByteSource {
 public:
  explicit TextByteSource(std::string_view text) : text_(text) {}
  size_t Read(char* buffer, size_t size) override;
  bool Failed() const override { return false; }

 private:
  std::string_view text_;
};

class CatalogueLineReader {
 public:
  // Large enough that a catalogue of a few megabytes takes few reads.
  static constexpr size_t kDefaultChunk = 32 * 1024;
  // `chunkSize`: bytes read from the source at a time (tests use tiny ones
  // to put line ends across chunk boundaries).
  explicit CatalogueLineReader(ByteSource& source, size_t chunkSize = kDefaultChunk);
  CatalogueLineReader(const CatalogueLineReader&) = delete;
  CatalogueLineReader& operator=(const CatalogueLineReader&) = delete;

  // The next line without its line end; false at the end of the file.
  bool Next(std::string& line);
  // True when the source failed: what was read must not be trusted.
  bool Failed() const { return source_.Failed(); }

 private:
  bool Refill();

  ByteSource& source_;
  std::vector<char> buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
  bool atEnd_ = false;
};

// Every line of a text held in memory (tests, the fuzz target, the
// publisher's description of the directory sets).
std::vector<std::string> SplitCatalogueLines(std::string_view text,
                                             size_t chunkSize = CatalogueLineReader::kDefaultChunk);

}  // namespace catalogue
