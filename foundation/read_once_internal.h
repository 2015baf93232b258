// Names that cannot be opened twice (a pipe), read once for a caller that opens them more
// than once. Library only.
#pragma once

#include <cstdio>
#include <string>

namespace vistelmo {

// For its lifetime, when name is a FIFO (also /dev/stdin on a pipe, a shell's process
// substitution), holds the bytes the name gives, read to their end at construction,
// in an anonymous file; every open of that same name for reading on this thread
// (open_named) then gets a handle on those bytes from their start. Any other name, or one
// that cannot be opened, or one an outer ReadOnce already holds, is left to the openers,
// which behave as without it. The handles are opened one after another: each open rewinds
// the bytes.
class ReadOnce {
 public:
  explicit ReadOnce(const std::string& name);
  ReadOnce(const ReadOnce&) = delete;
  ReadOnce& operator=(const ReadOnce&) = delete;
  ~ReadOnce();

 private:
  friend FILE* open_named(const std::string& name, const char* mode);
  // The innermost ReadOnce on this thread that holds name's bytes; nullptr when none does.
  static const ReadOnce* holding(const std::string& name);

  std::string name_;
  int fd_ = -1;
  const ReadOnce* outer_ = nullptr;
};

// std::fopen(name, mode), or, for a read-only mode and a name a ReadOnce holds on this
// thread, a stream on its bytes from their start. nullptr when the open fails.
FILE* open_named(const std::string& name, const char* mode);

}  // namespace vistelmo
