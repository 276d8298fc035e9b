#include "exec/OutputWindow.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Text whose every byte tells its offset apart from its neighbours'.
std::string Numbered(int64 From, size_t Length) {
  std::string Text;
  for (size_t Index = 0; Index < Length; Index++) Text += char('a' + (From + Index) % 23);
  return Text;
}

struct ReadCase {
  int64 From;
  int64 ExpectedFirst;
  size_t ExpectedLength;
};

TEST(OutputWindowTest, ReadsFromAnOffsetWhileTheWindowHoldsIt) {
  OutputWindow Window;
  Window.Append("hello ", 6);
  Window.Append("world\n", 6);
  const ReadCase Cases[] = {
      {0, 0, 12}, {6, 6, 6}, {11, 11, 1}, {12, 12, 0},
      // Beyond the end: nothing, and where to ask next.
      {500, 12, 0},
      // Before the beginning: from the oldest byte kept.
      {-5, 0, 12},
  };
  for (const ReadCase& Case : Cases) {
    int64 First = -1;
    std::string Text = Window.Read(Case.From, &First);
    EXPECT_EQ(First, Case.ExpectedFirst) << Case.From;
    EXPECT_EQ(Text, std::string("hello world\n").substr(First, Case.ExpectedLength)) << Case.From;
  }
  EXPECT_EQ(Window.Oldest(), 0);
  EXPECT_EQ(Window.Next(), 12);
}

TEST(OutputWindowTest, KeepsTheLatestTextOnceFullAndCountsEveryByte) {
  // Pieces that straddle the ring's end, and one longer than the whole ring.
  const size_t Pieces[] = {1000, kOutputWindowSize - 10, 3000, kOutputWindowSize / 2,
                           kOutputWindowSize + 777, 5};
  OutputWindow Window;
  int64 Total = 0;
  for (size_t Length : Pieces) {
    Window.Append(Numbered(Total, Length).data(), Length);
    Total += static_cast<int64>(Length);
    int64 Oldest = Total - std::min<int64>(Total, kOutputWindowSize);
    ASSERT_EQ(Window.Next(), Total);
    ASSERT_EQ(Window.Oldest(), Oldest);

    int64 First = -1;
    EXPECT_EQ(Window.Read(0, &First), Numbered(Oldest, static_cast<size_t>(Total - Oldest)));
    EXPECT_EQ(First, Oldest);
    EXPECT_EQ(Window.Read(Total - 7, &First), Numbered(Total - 7, 7));
  }
}

}  // namespace
