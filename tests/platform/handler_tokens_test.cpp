// Handler tokens a thread counts itself: what they are while it counts,
// and what the shared count does once it is done.

#include <gtest/gtest.h>

#include <thread>

#include "app/Handler.h"

namespace {

TEST(LocalHandlerTokens, CountFromZeroThenTakeAsManyOfTheSharedCount) {
  const int32 Before = BHandler().Token();
  int32 First = 0;
  {
    LocalHandlerTokens Local;
    EXPECT_EQ(BHandler().Token(), 0);
    EXPECT_EQ(BHandler().Token(), 1);
    // Another thread keeps taking from the shared count meanwhile.
    int32 Elsewhere = 0;
    std::thread([&] { Elsewhere = BHandler().Token(); }).join();
    EXPECT_EQ(Elsewhere, Before + 1);
    EXPECT_EQ(BHandler("named").Token(), 2);
    First = Local.Finish();
    EXPECT_EQ(BHandler().Token(), Before + 5);  // counted by the shared count again
  }
  EXPECT_EQ(First, Before + 2);
  // Ending one that counted nothing takes no token.
  { LocalHandlerTokens Unused; }
  EXPECT_EQ(BHandler().Token(), Before + 6);
}

}  // namespace
