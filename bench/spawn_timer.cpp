// Times whole processes: each command is started with posix_spawn and reaped with wait4, and the
// wall time between the two is its time; no shell or pinning program runs inside the interval
// (pin the timer itself, e.g. taskset -c 2 spawn_timer ...; the commands inherit its CPU).
//
//   spawn_timer RUNS OUT -- CMD [ARG...] [::: OUT -- CMD [ARG...]]...
//
// The commands run in turn, RUNS + 1 rounds (the first is a warm-up and not counted). Before
// each run the command's OUT file is removed, so that every run writes a new file ("-": none).
// Standard input, output and error go to /dev/null. Prints the best wall time of each command
// in microseconds, one line, in the order given; exits 1 when a command fails.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Command {
  std::string out;          // removed before each run; "-" for none
  std::vector<char*> argv;  // null-terminated
  long best_us = -1;
};

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: spawn_timer RUNS OUT -- CMD [ARG...] [::: OUT -- CMD [ARG...]]...\n");
  std::exit(2);
}

std::vector<Command> parse(int argc, char** argv) {
  std::vector<Command> commands;
  int i = 2;
  while (i < argc) {
    if (i + 2 >= argc || std::strcmp(argv[i + 1], "--") != 0) usage();
    Command c;
    c.out = argv[i];
    for (i += 2; i < argc && std::strcmp(argv[i], ":::") != 0; ++i) c.argv.push_back(argv[i]);
    c.argv.push_back(nullptr);
    commands.push_back(std::move(c));
    ++i;  // past ":::"
  }
  if (commands.empty()) usage();
  return commands;
}

long now_us() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000L + t.tv_nsec / 1000;
}

// One run of c: its wall microseconds from the spawn to the end of the wait.
long run_once(Command& c, const posix_spawn_file_actions_t& quiet) {
  if (c.out != "-" && unlink(c.out.c_str()) != 0 && errno != ENOENT) {
    std::fprintf(stderr, "spawn_timer: cannot remove %s: %s\n", c.out.c_str(),
                 std::strerror(errno));
    std::exit(1);
  }
  pid_t pid;
  const long t0 = now_us();
  const int err = posix_spawnp(&pid, c.argv[0], &quiet, nullptr, c.argv.data(), environ);
  if (err != 0) {
    std::fprintf(stderr, "spawn_timer: cannot start %s: %s\n", c.argv[0], std::strerror(err));
    std::exit(1);
  }
  int status;
  rusage usage;
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("spawn_timer: wait4");
      std::exit(1);
    }
  }
  const long t = now_us() - t0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "spawn_timer: %s failed (status %d)\n", c.argv[0], status);
    std::exit(1);
  }
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) usage();
  const int runs = std::atoi(argv[1]);
  if (runs < 1) usage();
  std::vector<Command> commands = parse(argc, argv);

  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);

  for (int r = 0; r <= runs; ++r) {
    for (Command& c : commands) {
      const long t = run_once(c, quiet);
      if (r > 0 && (c.best_us < 0 || t < c.best_us)) c.best_us = t;
    }
  }
  posix_spawn_file_actions_destroy(&quiet);
  for (size_t i = 0; i < commands.size(); ++i)
    std::printf("%s%ld", i ? " " : "", commands[i].best_us);
  std::printf("\n");
  return 0;
}
