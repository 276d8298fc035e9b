/*
 * Checks that the lock counts nested Lock() calls by one thread, and that another thread neither
 * sees it as its own nor can release it.
 */
#include <gtest/gtest.h>

#include <thread>

#include "support/Locker.h"

namespace {

TEST(SupportLocker, RecursiveForItsHolderOnly) {
  BLocker locker("settings");
  EXPECT_STREQ(locker.Name(), "settings");
  EXPECT_FALSE(locker.IsLocked());
  ASSERT_TRUE(locker.Lock());
  ASSERT_TRUE(locker.Lock());
  EXPECT_TRUE(locker.IsLocked());
  EXPECT_EQ(locker.CountLocks(), 2);

  // Starts as true, so the check after join() fails unless the other thread stored false.
  bool lockedElsewhere = true;
  std::thread other([&] {
    lockedElsewhere = locker.IsLocked();
    locker.Unlock();  // not the holder: changes nothing
  });
  other.join();
  EXPECT_FALSE(lockedElsewhere);
  EXPECT_EQ(locker.CountLocks(), 2);

  locker.Unlock();
  EXPECT_TRUE(locker.IsLocked());
  locker.Unlock();
  EXPECT_FALSE(locker.IsLocked());

  // Now another thread can take it.
  bool took = false;
  std::thread taker([&] {
    took = locker.Lock() && locker.IsLocked();
    locker.Unlock();
  });
  taker.join();
  EXPECT_TRUE(took);
}

}  // namespace
