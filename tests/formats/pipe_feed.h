// A child process that feeds a pipe, for the tests of readers given one.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "support/test_support.h"

namespace fixtures {

// A child process that writes bytes to the descriptor open_end() gives it (the writing end of
// a pipe), then exits; it gives up after ten seconds without a reader.
inline pid_t feed(const testutil::Bytes& bytes, const std::function<int()>& open_end) {
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(10);
    const int fd = open_end();
    size_t done = 0;
    while (fd >= 0 && done < bytes.size()) {
      const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    _exit(0);
  }
  return pid;
}

// feed into the named pipe `name`.
inline pid_t feed(const std::string& name, const testutil::Bytes& bytes) {
  return feed(bytes, [&] { return open(name.c_str(), O_WRONLY); });
}

}  // namespace fixtures
