// The numeric text readers given a header that declares far more elements than the file holds:
// each ends with its own short-file message before it sizes storage, under a 64 MB cap, from a
// regular file and through a pipe. Files that hold their data read the same both ways.
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "formats/pipe_feed.h"
#include "foundation/memory_limit.h"
#include "numerics/vector_files.h"
#include "numerics/vetorbit.h"
#include "support/test_support.h"

namespace {

// What a reader read, as text: its counts, then its elements.
void put(std::ostream& os, double x) { os << x; }
void put(std::ostream& os, int x) { os << x; }
void put(std::ostream& os, const PONTO2& p) { os << '(' << p.x << ' ' << p.y << ')'; }
void put(std::ostream& os, const PONTOI2& p) { os << '(' << p.lin << ' ' << p.col << ')'; }

template <class T>
std::string shown(const MATRIZ<T>& m) {
  std::ostringstream os;
  os.precision(17);
  os << m.nl() << 'x' << m.nc() << ':';
  for (int i = 0; i < m.n(); i++) put(os << ' ', m.data[i]);
  return os.str();
}

template <class T>
std::string shown(const VETOR<T>& v) {
  std::ostringstream os;
  os.precision(17);
  os << v.n() << ':';
  for (int i = 0; i < v.n(); i++) put(os << ' ', v(i));
  return os.str();
}

std::string shown(const VETORBIT& v) { return std::to_string(v.n) + ": " + v.tostring(); }

using Read = std::string (*)(const std::string&);

// Reads name into a fresh container and shows it.
template <class C>
std::string read_shown(const std::string& name) {
  C c;
  le(c, name);
  return shown(c);
}

// The bytes of each case behind a name: a regular file (false) or a pipe (true) that a child
// process feeds, opened by the name of its reading end.
class NumericTextRead : public testutil::TempDir, public ::testing::WithParamInterface<bool> {
 public:
  std::string name_of(const std::string& text) {
    if (!GetParam()) {
      testutil::write_text(path("f"), text);
      return path("f");
    }
    int fd[2];
    EXPECT_EQ(pipe(fd), 0);
    std::fflush(nullptr);
    feeders_.push_back(fixtures::feed(testutil::Bytes(text.begin(), text.end()), [&] {
      close(fd[0]);
      return fd[1];
    }));
    close(fd[1]);
    pipe_ends_.push_back(fd[0]);
    return "/dev/fd/" + std::to_string(fd[0]);
  }

 protected:
  // A feeder whose reader stopped early ends when the last reading end closes.
  void TearDown() override {
    for (int fd : pipe_ends_) close(fd);
    for (pid_t pid : feeders_) waitpid(pid, nullptr, 0);
    testutil::TempDir::TearDown();
  }

 private:
  std::vector<int> pipe_ends_;
  std::vector<pid_t> feeders_;
};

struct FatalCase {
  const char* name;
  std::string text;
  Read read;
  const char* message;
  const char* detail;
};

// Each case read under a cap of 64 MB more than the process holds ends with its message.
void expect_each(NumericTextRead& t, const std::vector<FatalCase>& cases) {
  for (const FatalCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = t.name_of(c.text);
    EXPECT_ERRO(
        {
          testutil::limit_address_space(64);
          c.read(name);
        },
        c.message, c.detail);
  }
}

// Each header asks for gigabytes (a bit vector for 250 MB); the file holds a few elements, or a
// few megabytes of them.
TEST_P(NumericTextRead, HugeHeadersEndWithTheShortFileMessageUnderACap) {
  std::string numbers = "46340 46340\n", bits = "2000000000\n";
  for (int i = 0; i < 300000; i++) {
    numbers += "1 2 3 4 5 ";
    bits += "0110,1001 ";
  }
  expect_each(
      *this,
      {
          {"MATRIZ<double>", "46340 46340\n1 2\n", read_shown<MATRIZ<double>>, "LeNum(double)", ""},
          {"MATRIZ<int>", "46340 46340\n\n1 2\n", read_shown<MATRIZ<int>>, "LeNum(int)", ""},
          {"VETOR<double>", "2000000000\n\n1\n2\n", read_shown<VETOR<double>>, "LeNum(double)", ""},
          {"VETOR<int>", "2147483647\n\n1\n2\n", read_shown<VETOR<int>>, "LeNum(int)", ""},
          {"VETOR<PONTO2>", "2000000000 2\n\n1 2\n", read_shown<VETOR<PONTO2>>, "LeNum(double)",
           ""},
          {"VETOR<PONTOI2>", "2147483647 2\n\n1 2\n", read_shown<VETOR<PONTOI2>>, "LeNum(int)", ""},
          {"VETORBIT", "2000000000\n\n0110", read_shown<VETORBIT>, "Erro: LeBool ", "eof"},
          {"MATRIZ<double> of 3 MB", numbers, read_shown<MATRIZ<double>>, "LeNum(double)", ""},
          {"VETORBIT of 3 MB", bits, read_shown<VETORBIT>, "Erro: LeBool ", "eof"},
          // A fault before the end keeps its own message.
          {"VETORBIT fault", "2000000000\n\n01102", read_shown<VETORBIT>, "Erro: LeBool ", "2"},
          {"MATRIZ<double> fault", "46340 46340\n1 x\n", read_shown<MATRIZ<double>>,
           "LeNum(double)", ""},
      });
}

// Faults of the header itself give their own messages, as without a cap.
TEST_P(NumericTextRead, HeaderFaultsKeepTheirMessages) {
  expect_each(*this, {
                         {"product beyond int", "50000 50000\n1 2\n", read_shown<MATRIZ<double>>,
                          "Erro MATRIZ::aloca - Falta memoria", ""},
                         {"negative by huge", "-50000 50000\n", read_shown<MATRIZ<int>>,
                          "Erro MATRIZ::aloca - Falta memoria", ""},
                         {"columns", "2000000000 3\n\n1 2 3\n", read_shown<VETOR<PONTOI2>>,
                          "Erro: Numero de colunas != 2", ""},
                         {"count", "many\n1 2\n", read_shown<VETOR<double>>, "LeNum(int)", ""},
                         {"bit count", "x 1", read_shown<VETORBIT>, "LeNum(int)", ""},
                     });
}

// Files with just the characters their counts need (a bit is one character, a number token one
// and a separator between two), negative counts, and what the writers lay out.
TEST_P(NumericTextRead, FilesThatHoldTheirDataReadAsBefore) {
  const struct {
    const char* text;
    Read read;
    const char* want;
  } cases[] = {
      {"3\n1 2 3", read_shown<VETOR<int>>, "3: 1 2 3"},
      {"3 1,2;-4.5", read_shown<VETOR<double>>, "3: 1 2 -4.5"},
      {"2 2\n1 2 3 4", read_shown<MATRIZ<double>>, "2x2: 1 2 3 4"},
      {"1 3 7 8 9", read_shown<MATRIZ<int>>, "1x3: 7 8 9"},
      {"2 2 1 2 3 4", read_shown<VETOR<PONTOI2>>, "2: (1 2) (3 4)"},
      {"2 2 .5 1 m -m", read_shown<VETOR<PONTO2>>, "2: (0.5 1) (1e+30 -1e+30)"},
      {"8 01101001", read_shown<VETORBIT>, "8: 01101001"},
      {"6\n\n0110,10", read_shown<VETORBIT>, "6: 011010"},
      {"-3\n", read_shown<VETOR<double>>, "-3:"},
      {"-2 3\n", read_shown<MATRIZ<int>>, "-2x3:"},
      {"-2 -3\n", read_shown<MATRIZ<double>>, "-2x-3:"},
      {"-4 2\n", read_shown<VETOR<PONTO2>>, "-4:"},
      {"-5", read_shown<VETORBIT>, "-5: "},
      {"0", read_shown<VETORBIT>, "0: "},
  };
  for (const auto& c : cases) EXPECT_EQ(c.read(name_of(c.text)), c.want) << c.text;
}

TEST_P(NumericTextRead, LargeWrittenFilesReadBack) {
  // Several pieces of read-ahead through a pipe; the values print exactly with %lg.
  MATRIZ<double> md(120, 250);
  for (int i = 0; i < md.n(); i++) md.data[i] = (i % 9973) / 4.0 - 1000;
  VETOR<PONTOI2> pi(30000);
  for (int i = 0; i < pi.n(); i++) pi(i) = PONTOI2(i * 7 - 5000, -i);
  VETORBIT bits(100003);
  for (int i = 0; i < bits.n; i++) bits(i) = (i * 7 + i / 3) % 5 < 2;

  const std::string file = path("w");
  imp(md, file);
  EXPECT_EQ(read_shown<MATRIZ<double>>(name_of(testutil::read_text(file))), shown(md));
  imp(pi, file);
  EXPECT_EQ(read_shown<VETOR<PONTOI2>>(name_of(testutil::read_text(file))), shown(pi));
  imp(bits, file);
  EXPECT_EQ(read_shown<VETORBIT>(name_of(testutil::read_text(file))), shown(bits));
}

INSTANTIATE_TEST_SUITE_P(FileAndPipe, NumericTextRead, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "Pipe" : "RegularFile"; });

}  // namespace
