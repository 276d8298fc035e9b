// The notes of objects rebuilt off the loop thread.

#include "model/RebuildNotes.h"

#include <algorithm>

#include "model/BaseChangeScriptable.h"

namespace {
thread_local RebuildNotes* t_NotesPntr = nullptr;
}

NotingRebuilds::NotingRebuilds(RebuildNotes* NotesPntr) { t_NotesPntr = NotesPntr; }

NotingRebuilds::~NotingRebuilds() { t_NotesPntr = nullptr; }

bool NotingRebuilds::Active() { return t_NotesPntr != nullptr; }

void NotingRebuilds::Note(const BaseChangeScriptable& Rebuilt) {
  if (t_NotesPntr == nullptr) return;
  t_NotesPntr->Serials.push_back(Rebuilt.GetSerial());
  t_NotesPntr->FirstToken = std::min(t_NotesPntr->FirstToken, Rebuilt.Token());
}
