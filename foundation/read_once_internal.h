// Names that cannot be opened twice (a pipe), read once for a caller that opens them more
// than once. Library only.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace vistelmo {

// For its lifetime, when name is a FIFO (also /dev/stdin on a pipe, a shell's process
// substitution), reads the name's bytes once, as they are asked for, and holds them: every open
// of that same name for reading on this thread (open_named) gets a stream that gives them from
// their start and then goes on from the pipe; it tells its place and seeks from the start or from
// there, but not from the end, which is not known before it comes. No byte is read before some
// stream asks for it, so a writer that keeps the pipe open after the bytes a reader needs is not
// waited for. Any other name, or one that cannot be opened, or one an outer ReadOnce already holds,
// is left to the openers, which behave as without it. Its one user is the read of a file by its
// type (read_by_type), which every read by name goes through.
class ReadOnce {
 public:
  explicit ReadOnce(const std::string& name);
  ReadOnce(const ReadOnce&) = delete;
  ReadOnce& operator=(const ReadOnce&) = delete;
  ~ReadOnce();

  // The innermost ReadOnce on this thread that holds name's bytes; nullptr when none does.
  static ReadOnce* holding(const std::string& name);

  // Copies up to n of the pipe's bytes from offset at into to and returns how many: those
  // held, else what one read of the pipe gives once it has reached at (it waits only when the
  // pipe has nothing yet); 0 at the pipe's end.
  size_t copy(size_t at, void* to, size_t n);
  // Whether the pipe gives at least end bytes: reads it until it has, or it ends.
  bool reaches(size_t end);

 private:
  // One read of the pipe, appended to the bytes held, whose room grows with them; false at the
  // pipe's end.
  bool read_more();

  std::string name_;
  int fd_ = -1;
  bool ended_ = false;
  unsigned char* bytes_ = nullptr;
  size_t held_ = 0, capacity_ = 0;
  ReadOnce* outer_ = nullptr;
};

// One read of up to n bytes of descriptor fd into p, retried when a signal interrupts it; 0 at
// the end (a read error ends the bytes too: the reader then sees a short file).
size_t read_some(int fd, void* p, size_t n);

// std::fopen(name, mode), or, for a read-only mode and a name a ReadOnce holds on this
// thread, a stream on its bytes from their start. nullptr when the open fails.
FILE* open_named(const std::string& name, const char* mode);

}  // namespace vistelmo
