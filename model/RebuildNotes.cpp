// The notes of objects rebuilt off the loop thread.

#include "model/RebuildNotes.h"

#include "model/BaseChangeScriptable.h"

namespace {
// Points the thread at its caller's notes while a NotingRebuilds lives; TakeSerial and the
// destructor dereference this pointer unchecked.
thread_local RebuildNotes* t_NotesPntr = nullptr;
}

NotingRebuilds::NotingRebuilds(RebuildNotes* NotesPntr) { t_NotesPntr = NotesPntr; }

NotingRebuilds::~NotingRebuilds() {
  SkipSerialNumbers(t_NotesPntr->Made);
  const int32 FirstToken = m_Tokens.Finish();
  // With nothing made, FirstToken keeps its INT32_MAX start value.
  if (t_NotesPntr->Made > 0) t_NotesPntr->FirstToken = FirstToken;
  t_NotesPntr = nullptr;
}

bool NotingRebuilds::Active() { return t_NotesPntr != nullptr; }

int32 NotingRebuilds::TakeSerial() { return int32(t_NotesPntr->Made++); }
