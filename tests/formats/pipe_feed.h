// A child process that feeds a pipe, for the tests of readers given one.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>

#include "support/test_support.h"

namespace fixtures {

// What a feeding child does once the bytes are written: close the pipe, keep it open until its
// reader has gone, or write zeros until its reader has gone.
enum class After { close, hold, zeros };

// A child process that writes bytes to the descriptor open_end() gives it (the writing end of
// a pipe), then does as after says and exits; it gives up after ten seconds.
inline pid_t feed(const testutil::Bytes& bytes, const std::function<int()>& open_end,
                  After after = After::close) {
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(10);
    signal(SIGPIPE, SIG_DFL);
    const int fd = open_end();
    size_t done = 0;
    while (fd >= 0 && done < bytes.size()) {
      const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    if (fd >= 0 && after == After::hold) {
      pollfd p{fd, 0, 0};  // a pipe's writing end reports an error once no reader is left
      poll(&p, 1, -1);
    }
    const char zeros[4096] = {};
    while (fd >= 0 && after == After::zeros && write(fd, zeros, sizeof zeros) > 0) {
    }
    _exit(0);
  }
  return pid;
}

// feed into the named pipe `name`.
inline pid_t feed(const std::string& name, const testutil::Bytes& bytes,
                  After after = After::close) {
  return feed(
      bytes, [&] { return open(name.c_str(), O_WRONLY); }, after);
}

}  // namespace fixtures
