// Rebuilding Commands from archives on a thread other than the loop's, as
// the settings load does with many archives side by side. Such a thread
// notes how many objects it made, and the Fields it adds to a Command
// join no looper; the loop thread later gives each object the serial and
// token a one-by-one load would have given it, and adds the Fields to the
// looper. Since every serial and token is given afresh, the thread counts
// those it takes itself, from 0, and the shared counters are advanced by
// as many when it is done noting, one archive or many.
#pragma once

#include <cstdint>

#include "app/Handler.h"
#include "support/SupportDefs.h"

// What the objects a thread rebuilt took, whether they were kept or
// destroyed since. Each took one serial and one token as it was made,
// counted by the thread from 0: while the thread notes, an object's
// serial is its place among those it made.
struct RebuildNotes {
  uint32 Made = 0;
  int32 FirstToken = INT32_MAX;  // the first they took of the shared count
};

// While one lives, the objects its thread rebuilds are noted in *NotesPntr.
class NotingRebuilds {
 public:
  explicit NotingRebuilds(RebuildNotes* NotesPntr);
  ~NotingRebuilds();
  NotingRebuilds(const NotingRebuilds&) = delete;
  NotingRebuilds& operator=(const NotingRebuilds&) = delete;

  // Whether this thread is rebuilding off the loop thread.
  static bool Active();
  // The next serial of this thread's count; only while Active().
  static int32 TakeSerial();

 private:
  LocalHandlerTokens m_Tokens;
};
