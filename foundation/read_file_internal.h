// A file opened for one read, which measures what is left of it before a reader sizes storage
// from a header. Library only; the measuring helpers are inline, for Kelt too.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/file_internal.h"
#include "foundation/read_once_internal.h"

namespace vistelmo {

// a * b for sizes of at least 0, held at 2^61 when larger: no file is that long, and two such
// products add without overflow. 0 when either is negative.
inline int64_t capped_product(int64_t a, int64_t b) {
  constexpr int64_t cap = int64_t(1) << 61;
  if (a <= 0 || b <= 0) return 0;
  return a > cap / b ? cap : a * b;
}

// Bytes left between the stream position and the end of the file; -1 when the stream
// cannot seek (a pipe), so the caller relies on its read count alone.
inline int64_t remaining_bytes(FILE* f) {
  long here = std::ftell(f);
  if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
  long end = std::ftell(f);
  if (std::fseek(f, here, SEEK_SET) != 0) return -1;
  return end < here ? 0 : static_cast<int64_t>(end) - here;
}

// True when a block of count items of size bytes cannot be in the rest of the file.
inline bool block_exceeds_file(FILE* f, int64_t count, int64_t size) {
  int64_t left = remaining_bytes(f);
  return left >= 0 && capped_product(count, size) > left;
}

// A file being read, opened as StdioFile opens it, whose rest answers whether it holds a number of
// bytes before the reader sizes storage from a header. A file that seeks (a regular file) is
// measured and read in place. A stream that cannot (a pipe) is read through a stream of its own
// from the start, which takes from the pipe only what the pipe has given when asked; a question
// reads ahead, in pieces, into memory that grows with the bytes that arrive, up to what was
// asked, so storage is sized only for bytes the stream has delivered (they are held twice until
// they have been read), and a stream that ends early answers no as a short file does. A pipe a
// ReadOnce holds is read in place, and a question reads ahead into the bytes it holds. Every read
// goes through get(), the same stream for the whole read, which gives the bytes read ahead first:
// no read can pass a question.
class ReadFile {
 public:
  ReadFile(const std::string& name, const char* mode, const std::string& open_msg,
           const std::string& buf_msg);
  ReadFile(const ReadFile&) = delete;
  ReadFile& operator=(const ReadFile&) = delete;
  ~ReadFile() { close(); }

  FILE* get() const { return in_; }
  operator FILE*() const { return in_; }

  // Reads count items of size bytes; true when all arrived.
  bool read(void* p, size_t size, size_t count) { return std::fread(p, size, count, in_) == count; }
  // Whether the rest holds a block of count items of size bytes.
  bool holds_block(int64_t count, int64_t size) { return holds(capped_product(count, size)); }
  // Whether the rest can hold count tokens: each takes at least one character and a separator
  // stands between two of them.
  bool holds_tokens(int64_t count) { return count < 1 || holds(capped_product(count, 2) - 1); }
  void close();

 private:
  bool holds(int64_t bytes);
  bool read_ahead(int64_t bytes);
  static ssize_t give(void* cookie, char* to, size_t size);
  static int tell(void* cookie, off64_t* offset, int whence);
  void drop_ahead();

  StdioFile file_;
  FILE* in_;  // file_, or the stream that serves ahead_ [next_, end_) and then file_
  ReadOnce* held_ = nullptr;  // the holder of file_'s bytes, when a ReadOnce holds them
  unsigned char* ahead_ = nullptr;
  size_t next_ = 0, end_ = 0, capacity_ = 0;
  size_t given_ = 0;  // bytes given to in_
};

}  // namespace vistelmo
