// Names that cannot be opened twice, read once as their bytes are asked for.
#include "foundation/read_once_internal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "foundation/erro.h"

namespace vistelmo {

namespace {

constexpr const char* kNoMemory = "Erro: Falta memoria";

// The innermost ReadOnce holding bytes on this thread.
thread_local ReadOnce* innermost = nullptr;

// A FIFO gives its bytes to one open. A device keeps the openers' path: one such as
// /dev/zero never ends.
bool opens_once(const std::string& name) {
  struct stat st;
  return stat(name.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

bool read_only(const char* mode) { return mode[0] == 'r' && std::strchr(mode, '+') == nullptr; }

// A stream's place in the bytes of a ReadOnce.
struct Replay {
  ReadOnce* source;
  size_t at;
};

ssize_t replay_read(void* cookie, char* to, size_t size) {
  auto* r = static_cast<Replay*>(cookie);
  const size_t n = r->source->copy(r->at, to, size);
  r->at += n;
  return static_cast<ssize_t>(n);
}

// From the start or from here: a pipe's end is not known before it comes. A place past the bytes
// held is read up to when a read asks for it.
int replay_seek(void* cookie, off64_t* offset, int whence) {
  auto* r = static_cast<Replay*>(cookie);
  const off64_t to = whence == SEEK_SET   ? *offset
                     : whence == SEEK_CUR ? static_cast<off64_t>(r->at) + *offset
                                          : -1;
  if (to < 0) return -1;
  r->at = static_cast<size_t>(to);
  *offset = to;
  return 0;
}

int replay_close(void* cookie) {
  delete static_cast<Replay*>(cookie);
  return 0;
}

}  // namespace

ReadOnce* ReadOnce::holding(const std::string& name) {
  for (ReadOnce* h = innermost; h != nullptr; h = h->outer_)
    if (h->name_ == name) return h;
  return nullptr;
}

ReadOnce::ReadOnce(const std::string& name) : name_(name) {
  if (holding(name) != nullptr || !opens_once(name)) return;
  fd_ = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return;
  outer_ = innermost;
  innermost = this;
}

ReadOnce::~ReadOnce() {
  if (fd_ < 0) return;
  innermost = outer_;
  close(fd_);
  std::free(bytes_);
}

bool ReadOnce::read_more() {
  constexpr size_t kPiece = size_t(1) << 16;
  if (ended_) return false;
  if (capacity_ - held_ < kPiece) {
    const size_t grown = std::max(capacity_ + capacity_ / 2, held_ + kPiece);
    void* p = std::realloc(bytes_, grown);
    if (p == nullptr) erro(kNoMemory, "");
    bytes_ = static_cast<unsigned char*>(p);
    capacity_ = grown;
  }
  const size_t got = read_some(fd_, bytes_ + held_, capacity_ - held_);
  ended_ = got == 0;
  held_ += got;
  return !ended_;
}

size_t ReadOnce::copy(size_t at, void* to, size_t n) {
  while (at >= held_)
    if (!read_more()) return 0;
  const size_t k = std::min(n, held_ - at);
  std::memcpy(to, bytes_ + at, k);
  return k;
}

bool ReadOnce::reaches(size_t end) {
  while (held_ < end)
    if (!read_more()) return false;
  return true;
}

size_t read_some(int fd, void* p, size_t n) {
  ssize_t r;
  do {
    r = read(fd, p, n);
  } while (r < 0 && errno == EINTR);
  return r > 0 ? static_cast<size_t>(r) : 0;
}

FILE* open_named(const std::string& name, const char* mode) {
  ReadOnce* h = read_only(mode) ? ReadOnce::holding(name) : nullptr;
  if (h == nullptr) return std::fopen(name.c_str(), mode);
  cookie_io_functions_t io{};
  io.read = replay_read;
  io.seek = replay_seek;
  io.close = replay_close;
  auto* r = new Replay{h, 0};
  FILE* f = fopencookie(r, "r", io);
  if (f == nullptr) delete r;
  return f;
}

}  // namespace vistelmo
