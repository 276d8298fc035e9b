// The change-serial counter, and the construction, looper membership,
// change serials and common archive part of Commands and Fields. The
// UserData operations are in model/UserData.cpp.

#include "model/BaseChangeScriptable.h"

#include <atomic>

#include "model/CopyBMessageField.h"

namespace {
// Unsigned so that wrapping is defined; read back as two's complement.
std::atomic<uint32> g_SerialCounter{0};
}  // namespace

int32 GetNextSerialNumber() {
  return static_cast<int32>(g_SerialCounter.fetch_add(1));
}

BaseChangeScriptable::BaseChangeScriptable(const char* NewName)
    : BHandler(NewName != nullptr ? NewName : ""), m_ChangeSerial(GetNextSerialNumber()) {}

BaseChangeScriptable::BaseChangeScriptable(BMessage* ArchiveMessagePntr)
    : BHandler(ArchiveMessagePntr), m_ChangeSerial(GetNextSerialNumber()) {
  // Every object has a name, since maps are keyed by it: a missing "_name"
  // gives the empty name.
  if (Name() == nullptr) SetName("");
  type_code Type = 0;
  int32 Count = 0;
  if (ArchiveMessagePntr == nullptr ||
      ArchiveMessagePntr->GetInfo("UserData", &Type, &Count) != B_OK ||
      Type != B_MESSAGE_TYPE)
    return;
  for (int32 i = 0; i < Count; i++) {
    BMessage Entry;
    const char* KeyPntr = nullptr;
    if (ArchiveMessagePntr->FindMessage("UserData", i, &Entry) != B_OK ||
        Entry.FindString("key", &KeyPntr) != B_OK || KeyPntr == nullptr || *KeyPntr == 0 ||
        m_UserData.find(KeyPntr) != m_UserData.end())
      continue;  // unreadable, keyless, or a later duplicate of a key
    BMessage& Value = m_UserData.emplace(KeyPntr, BMessage(B_SIMPLE_DATA)).first->second;
    CopyBMessageField(&Entry, &Value, "result", nullptr);  // no "result": the NULL value
  }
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
  for (const auto& [Key, Value] : m_UserData) {
    BMessage Entry(B_SIMPLE_DATA);
    Status = Entry.AddString("key", Key);
    if (Status != B_OK) return Status;
    Status = CopyBMessageField(&Value, &Entry, "result", nullptr);
    if (Status != B_OK && Status != B_NAME_NOT_FOUND) return Status;  // no data: key only
    Status = ArchiveMessagePntr->AddMessage("UserData", &Entry);
    if (Status != B_OK) return Status;
  }
  return B_OK;
}
