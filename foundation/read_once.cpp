// Names that cannot be opened twice, read once into an anonymous file.
#include "foundation/read_once_internal.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/erro.h"

namespace vistelmo {

namespace {

constexpr const char* kNoMemory = "Erro: Falta memoria";

// The innermost ReadOnce holding bytes on this thread.
thread_local const ReadOnce* innermost = nullptr;

// A FIFO gives its bytes to one open. A device keeps the openers' path: one such as
// /dev/zero never ends.
bool opens_once(const std::string& name) {
  struct stat st;
  return stat(name.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// Writes all of p[0, n) to fd; false on failure.
bool write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Copies in to out until in ends; a read error ends the bytes as the end of the stream would,
// so the reader then sees a short file.
void copy_to_end(int in, int out) {
  char buf[1 << 16];
  for (;;) {
    const ssize_t r = read(in, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return;
    if (!write_all(out, buf, static_cast<size_t>(r))) erro(kNoMemory, "");
  }
}

bool read_only(const char* mode) { return mode[0] == 'r' && std::strchr(mode, '+') == nullptr; }

}  // namespace

const ReadOnce* ReadOnce::holding(const std::string& name) {
  for (const ReadOnce* h = innermost; h != nullptr; h = h->outer_)
    if (h->name_ == name) return h;
  return nullptr;
}

ReadOnce::ReadOnce(const std::string& name) : name_(name) {
  if (holding(name) != nullptr || !opens_once(name)) return;
  const int in = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return;
  fd_ = memfd_create("vistelmo-read-once", MFD_CLOEXEC);
  if (fd_ < 0) erro(kNoMemory, "");
  copy_to_end(in, fd_);
  close(in);
  outer_ = innermost;
  innermost = this;
}

ReadOnce::~ReadOnce() {
  if (fd_ < 0) return;
  innermost = outer_;
  close(fd_);
}

FILE* open_named(const std::string& name, const char* mode) {
  const ReadOnce* h = read_only(mode) ? ReadOnce::holding(name) : nullptr;
  if (h == nullptr) return std::fopen(name.c_str(), mode);
  const int fd = dup(h->fd_);
  if (fd < 0) return nullptr;
  FILE* f = lseek(fd, 0, SEEK_SET) == 0 ? fdopen(fd, mode) : nullptr;
  if (f == nullptr) close(fd);
  return f;
}

}  // namespace vistelmo
