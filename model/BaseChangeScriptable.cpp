// The change-serial counter, and the construction, looper membership,
// change serials and common archive part of Commands and Fields. The
// UserData operations are in model/UserData.cpp.

#include "model/BaseChangeScriptable.h"

#include <atomic>

#include "model/RebuildNotes.h"

namespace {
// Unsigned so that wrapping is defined; read back as two's complement.
std::atomic<uint32> g_SerialCounter{0};
}  // namespace

int32 GetNextSerialNumber() {
  // A thread rebuilding archives counts their serials itself: threads
  // rebuilding side by side would otherwise all wait on this counter.
  if (NotingRebuilds::Active()) return NotingRebuilds::TakeSerial();
  return static_cast<int32>(g_SerialCounter.fetch_add(1));
}

void SkipSerialNumbers(uint32 Count) { g_SerialCounter.fetch_add(Count); }

void GiveBackSerialNumbers(uint32 Count) { g_SerialCounter.fetch_sub(Count); }

BaseChangeScriptable::BaseChangeScriptable(const char* NewName)
    : BHandler(NewName != nullptr ? NewName : ""), m_ChangeSerial(GetNextSerialNumber()) {}

BaseChangeScriptable::BaseChangeScriptable(BMessage* ArchiveMessagePntr)
    : BHandler(ArchiveMessagePntr), m_ChangeSerial(GetNextSerialNumber()) {
  // Every object has a name, since maps are keyed by it: a missing "_name"
  // gives the empty name.
  if (Name() == nullptr) SetName("");
  m_UserData.ReadFromArchive(ArchiveMessagePntr);
}

BaseChangeScriptable::~BaseChangeScriptable() {
  RemoveFromLooper();
}

void BaseChangeScriptable::ChangeHappened(bool) {
  m_ChangeSerial = GetNextSerialNumber();
}

void BaseChangeScriptable::AddToLooper(BLooper* LooperPntr) {
  if (LooperPntr == nullptr || Looper() != nullptr) return;
  if (!LooperPntr->Lock()) return;
  LooperPntr->AddHandler(this);
  LooperPntr->Unlock();
}

void BaseChangeScriptable::RemoveFromLooper() {
  BLooper* LooperPntr = Looper();
  if (LooperPntr == nullptr || !LooperPntr->Lock()) return;
  LooperPntr->RemoveHandler(this);
  LooperPntr->Unlock();
}

status_t BaseChangeScriptable::Archive(BMessage* ArchiveMessagePntr, bool Deep) const {
  status_t Status = BHandler::Archive(ArchiveMessagePntr, Deep);
  if (Status != B_OK) return Status;
  return m_UserData.AddToArchive(ArchiveMessagePntr);
}
