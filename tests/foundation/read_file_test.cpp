// The file a reader holds: what its rest holds, measured in a regular file and read ahead from a
// pipe, and every read through the one stream it gives, before a question and after.
#include "foundation/read_file_internal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "foundation/memory_limit.h"
#include "foundation/tokens.h"
#include "support/test_support.h"

namespace {

using testutil::Bytes;

// A header of 4 bytes, then n bytes that differ from their neighbours.
Bytes header_and_rest(size_t n) {
  Bytes b = {'H', 'E', 'A', 'D'};
  for (size_t i = 0; i < n; i++) b.push_back(static_cast<unsigned char>(i * 7 + i / 251));
  return b;
}

// The bytes of each test behind a name: a regular file (false) or a pipe (true) that already
// holds them all, its writing end closed, opened by the name of its reading end.
class ReadFileTest : public testutil::TempDir, public ::testing::WithParamInterface<bool> {
 protected:
  std::string name_of(const Bytes& bytes) {
    if (!GetParam()) {
      testutil::write_bytes(path("f"), bytes);
      return path("f");
    }
    int fd[2];
    EXPECT_EQ(pipe(fd), 0);
    EXPECT_GE(fcntl(fd[1], F_SETPIPE_SZ, 1 << 20), int(bytes.size()));
    EXPECT_EQ(write(fd[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd[1]);
    pipe_end_ = fd[0];
    return "/dev/fd/" + std::to_string(fd[0]);
  }
  void TearDown() override {
    if (pipe_end_ >= 0) close(pipe_end_);
    testutil::TempDir::TearDown();
  }

 private:
  int pipe_end_ = -1;
};

// Reads n bytes from s, as many as arrive.
Bytes take(FILE* s, size_t n) {
  Bytes b(n);
  b.resize(std::fread(b.data(), 1, n, s));
  return b;
}

TEST_P(ReadFileTest, QuestionsAnswerForTheRestAndReadsGoOnFromIt) {
  // Several pieces of read-ahead on a pipe.
  const size_t rest = 300000;
  const Bytes bytes = header_and_rest(rest);
  vistelmo::ReadFile f(name_of(bytes), "rb", "Erro abertura ", "Erro setvbuf");
  FILE* const stream = f.get();  // taken before any question: the same stream serves every read
  unsigned char h[4];
  ASSERT_TRUE(f.read(h, 1, 4));
  EXPECT_EQ(Bytes(h, h + 4), Bytes(bytes.begin(), bytes.begin() + 4));
  EXPECT_TRUE(f.holds_block(rest / 2, 2));
  EXPECT_EQ(take(stream, 10), Bytes(bytes.begin() + 4, bytes.begin() + 14));
  EXPECT_TRUE(f.holds_block(1, rest - 10));
  EXPECT_FALSE(f.holds_block(1, rest - 9));
  EXPECT_FALSE(f.holds_block(int64_t(1) << 40, int64_t(1) << 40));
  EXPECT_EQ(f.get(), stream);
  EXPECT_EQ(take(stream, rest), Bytes(bytes.begin() + 14, bytes.end()));
  EXPECT_EQ(std::fgetc(stream), EOF);
  EXPECT_TRUE(f.holds_block(0, 5));
  f.close();
  EXPECT_EQ(f.get(), nullptr);
}

TEST_P(ReadFileTest, TokensTakeACharacterEachAndASeparatorBetween) {
  const std::string text = "P2 1 2 3";
  vistelmo::ReadFile f(name_of(Bytes(text.begin(), text.end())), "r", "Erro abertura ", "");
  EXPECT_EQ(LeStr(f), "p2");
  // " 1 2 3" is left: three tokens, not four; counts that would overflow a product are refused.
  EXPECT_TRUE(f.holds_tokens(0));
  EXPECT_TRUE(f.holds_tokens(3));
  EXPECT_FALSE(f.holds_tokens(4));
  EXPECT_FALSE(f.holds_tokens(INT64_MAX));
  for (int want : {1, 2, 3}) {
    int v = 0;
    LeNum(f, v);
    EXPECT_EQ(v, want);
  }
}

INSTANTIATE_TEST_SUITE_P(FileAndPipe, ReadFileTest, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "Pipe" : "RegularFile"; });

using ReadFileDeathTest = ReadFileTest;

// A question far beyond what the pipe holds takes memory for the bytes that arrive only.
TEST_P(ReadFileDeathTest, AQuestionBeyondTheBytesTakesNoMoreMemory) {
  const std::string name = name_of(header_and_rest(1000));
  EXPECT_EXIT(
      {
        testutil::limit_address_space(64);
        vistelmo::ReadFile f(name, "rb", "Erro abertura ", "Erro setvbuf");
        std::exit(f.holds_block(int64_t(1) << 30, 4) ? 2 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(FileAndPipe, ReadFileDeathTest, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "Pipe" : "RegularFile"; });

TEST(CappedProduct, HoldsAtACapOfWhichTwoAdd) {
  EXPECT_EQ(vistelmo::capped_product(3, 5), 15);
  EXPECT_EQ(vistelmo::capped_product(0, INT64_MAX), 0);
  EXPECT_EQ(vistelmo::capped_product(-2, 5), 0);
  const int64_t cap = vistelmo::capped_product(INT32_MAX, int64_t(INT32_MAX) * 3);
  EXPECT_EQ(vistelmo::capped_product(INT64_MAX, INT64_MAX), cap);
  EXPECT_LE(cap, INT64_MAX / 2);
}

}  // namespace
