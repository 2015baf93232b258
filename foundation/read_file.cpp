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
  // Unbuffered, so the bytes the reader has taken are exactly those given before next_.
  cookie_io_functions_t io{};
  io.read = give;
  in_ = fopencookie(this, "rb", io);
  if (in_ == nullptr || std::setvbuf(in_, nullptr, _IONBF, 0) != 0) erro(kNoMemory, "");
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

// A file that seeks but has no end to seek to is left to the read counts.
bool ReadFile::holds(int64_t bytes) {
  if (held_ != nullptr) {
    const long at = std::ftell(in_);
    return at >= 0 && held_->reaches(static_cast<size_t>(at) + static_cast<size_t>(bytes));
  }
  if (in_ != file_.get()) return read_ahead(bytes);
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
    const size_t got = std::fread(ahead_ + end_, 1, want, file_.get());
    end_ += got;
    if (got < want) return false;
  }
  return true;
}

ssize_t ReadFile::give(void* cookie, char* to, size_t size) {
  auto* f = static_cast<ReadFile*>(cookie);
  const size_t from_ahead = std::min(size, f->end_ - f->next_);
  if (from_ahead > 0) std::memcpy(to, f->ahead_ + f->next_, from_ahead);
  f->next_ += from_ahead;
  if (f->next_ == f->end_ && f->capacity_ > 0) f->drop_ahead();  // every byte read ahead given
  if (from_ahead == size) return static_cast<ssize_t>(size);
  return static_cast<ssize_t>(from_ahead +
                              std::fread(to + from_ahead, 1, size - from_ahead, f->file_.get()));
}

}  // namespace vistelmo
