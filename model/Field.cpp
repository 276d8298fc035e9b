// Field construction, archiving and change propagation.

#include "model/Field.h"

#include "model/Command.h"

namespace {
[[maybe_unused]] const bool g_FieldFactoryRegistered =
    register_instantiation_func("Field", &Field::Instantiate);
}

Field::Field(const char* NewName) : BaseChangeScriptable(NewName) {}

Field::Field(BMessage* ArchiveMessagePntr) : BaseChangeScriptable(ArchiveMessagePntr) {
  const char* ValuePntr = nullptr;
  if (ArchiveMessagePntr != nullptr && ArchiveMessagePntr->FindString("Value", &ValuePntr) == B_OK &&
      ValuePntr != nullptr)
    m_Value = ValuePntr;
}

// The owner Command removes a Field from its map before destroying it,
// except in its own destructor; nothing to undo here.
Field::~Field() = default;

BArchivable* Field::Instantiate(BMessage* ArchiveMessagePntr) {
  if (!validate_instantiation(ArchiveMessagePntr, "Field")) return nullptr;
  return new Field(ArchiveMessagePntr);
}

status_t Field::Archive(BMessage* ArchiveMessagePntr, bool Deep) const {
  status_t Status = BaseChangeScriptable::Archive(ArchiveMessagePntr, Deep);
  if (Status != B_OK) return Status;
  return ArchiveMessagePntr->AddString("Value", m_Value);
}

void Field::ChangeHappened(bool SettingsAffected) {
  BaseChangeScriptable::ChangeHappened(SettingsAffected);
  if (m_OwnerCommand != nullptr) m_OwnerCommand->ChangeHappened(SettingsAffected);
}
