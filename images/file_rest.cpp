// Reading the rest of a file that cannot seek ahead into memory.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "images/image_files_internal.h"

namespace vistelmo {

namespace {
constexpr const char* kNoMemory = "Erro: Falta memoria";
}

FileRest::~FileRest() { close(); }

void FileRest::close() {
  if (ahead_file_ != nullptr) std::fclose(ahead_file_);
  ahead_file_ = nullptr;
  std::free(ahead_);
  ahead_ = nullptr;
  next_ = end_ = capacity_ = 0;
}

bool FileRest::holds(int64_t bytes) {
  if (ahead_file_ == nullptr) {
    const int64_t left = remaining_bytes(f_);
    if (left >= 0) return bytes <= left;
  }
  return read_ahead(bytes);
}

// Reads until `bytes` bytes wait unread, in pieces that at most double what is held; false
// when the stream ends first. The reader's stream is unbuffered, so the bytes it has taken are
// exactly those before next_.
bool FileRest::read_ahead(int64_t bytes) {
  constexpr size_t kFirstPiece = size_t(1) << 16;
  if (ahead_file_ == nullptr) {
    cookie_io_functions_t io{};
    io.read = give;
    ahead_file_ = fopencookie(this, "rb", io);
    if (ahead_file_ == nullptr || std::setvbuf(ahead_file_, nullptr, _IONBF, 0) != 0)
      erro(kNoMemory, "");
  }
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
    const size_t got = std::fread(ahead_ + end_, 1, want, f_);
    end_ += got;
    if (got < want) return false;
  }
  return true;
}

ssize_t FileRest::give(void* cookie, char* to, size_t size) {
  auto* rest = static_cast<FileRest*>(cookie);
  const size_t from_ahead = std::min(size, rest->end_ - rest->next_);
  if (from_ahead > 0) std::memcpy(to, rest->ahead_ + rest->next_, from_ahead);
  rest->next_ += from_ahead;
  if (rest->next_ == rest->end_ && rest->capacity_ > 0) {  // every byte read ahead is given
    std::free(rest->ahead_);
    rest->ahead_ = nullptr;
    rest->next_ = rest->end_ = rest->capacity_ = 0;
  }
  if (from_ahead == size) return static_cast<ssize_t>(size);
  return static_cast<ssize_t>(from_ahead +
                              std::fread(to + from_ahead, 1, size - from_ahead, rest->f_));
}

}  // namespace vistelmo
