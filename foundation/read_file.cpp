// A file being read: its rest measured, or read ahead when it cannot seek.
#include "foundation/read_file_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vistelmo {

namespace {
constexpr const char* kNoMemory = "Erro: Falta memoria";
}

ReadFile::ReadFile(const std::string& name, const char* mode, const std::string& open_msg,
                   const std::string& buf_msg)
    : file_(name, mode, open_msg, buf_msg), in_(file_.get()) {
  held_ = ReadOnce::holding(name);
  if (held_ != nullptr || std::ftell(in_) >= 0) return;
  // The pipe is read through its descriptor from here on, not through file_'s buffer.
  cookie_io_functions_t io{};
  io.read = give;
  io.seek = tell;
  in_ = fopencookie(this, "rb", io);
  if (in_ == nullptr) erro(kNoMemory, "");
}

void ReadFile::close() {
  if (in_ != nullptr && in_ != file_.get()) std::fclose(in_);
  in_ = nullptr;
  drop_ahead();
  file_.close();
}

void ReadFile::drop_ahead() {
  std::free(ahead_);
  ahead_ = nullptr;
  next_ = end_ = capacity_ = 0;
}

// A file that seeks but has no end to seek to is left to the read counts. On a pipe, the reader
// is at in_'s place: the bytes given to in_ past it wait in in_'s buffer, and the rest is read
// ahead.
bool ReadFile::holds(int64_t bytes) {
  if (held_ != nullptr) {
    const long at = std::ftell(in_);
    return at >= 0 && held_->reaches(static_cast<size_t>(at) + static_cast<size_t>(bytes));
  }
  if (in_ != file_.get()) {
    const long at = std::ftell(in_);
    const int64_t buffered = at < 0 ? 0 : static_cast<int64_t>(given_) - at;
    return bytes <= buffered || read_ahead(bytes - buffered);
  }
  const int64_t left = remaining_bytes(in_);
  return left < 0 || bytes <= left;
}

// Reads until `bytes` bytes wait unread, in pieces that at most double what is held; false
// when the stream ends first.
bool ReadFile::read_ahead(int64_t bytes) {
  constexpr size_t kFirstPiece = size_t(1) << 16;
  while (static_cast<int64_t>(end_ - next_) < bytes) {
    if (end_ == capacity_) {
      if (next_ > 0) {  // the bytes already given are dropped first
        std::memmove(ahead_, ahead_ + next_, end_ - next_);
        end_ -= next_;
        next_ = 0;
      }
      if (end_ == capacity_) {
        const size_t more = std::max(capacity_, kFirstPiece);
        void* p = std::realloc(ahead_, capacity_ + more);
        if (p == nullptr) erro(kNoMemory, "");
        ahead_ = static_cast<unsigned char*>(p);
        capacity_ += more;
      }
    }
    const size_t want =
        std::min<size_t>(capacity_ - end_, static_cast<size_t>(bytes) - (end_ - next_));
    const size_t got = read_some(fileno(file_.get()), ahead_ + end_, want);
    if (got == 0) return false;
    end_ += got;
  }
  return true;
}

// The bytes read ahead first, else one read of the pipe: never more than the pipe has given.
ssize_t ReadFile::give(void* cookie, char* to, size_t size) {
  auto* f = static_cast<ReadFile*>(cookie);
  size_t n = std::min(size, f->end_ - f->next_);
  if (n > 0) {
    std::memcpy(to, f->ahead_ + f->next_, n);
    f->next_ += n;
    if (f->next_ == f->end_) f->drop_ahead();  // every byte read ahead given
  } else {
    n = read_some(fileno(f->file_.get()), to, size);
  }
  f->given_ += n;
  return static_cast<ssize_t>(n);
}

// in_ tells its place (the bytes it was given, less those in its buffer) and seeks nowhere.
int ReadFile::tell(void* cookie, off64_t* offset, int whence) {
  if (whence != SEEK_CUR || *offset != 0) return -1;
  *offset = static_cast<off64_t>(static_cast<ReadFile*>(cookie)->given_);
  return 0;
}

}  // namespace vistelmo
