// The archives of Commands and Fields written straight into flattened
// bytes, as a save writes them: the same fields, in the same order, as
// Archive adds to a message, without the message.

#include "app/FlatMessageWriter.h"
#include "model/Command.h"
#include "model/Field.h"

void BaseChangeScriptable::BeginFlatArchive(BFlatMessageWriter* WriterPntr,
                                            size_t OwnFieldCount) const {
  const size_t CommonFieldCount = 1 + (Name() != nullptr ? 1 : 0) + (m_UserData.empty() ? 0 : 1);
  WriterPntr->BeginMessage(B_ARCHIVED_OBJECT, CommonFieldCount + OwnFieldCount);
  WriterPntr->AddString("class", ArchivedClassName(*this).c_str());
  if (Name() != nullptr) WriterPntr->AddString("_name", Name());
  m_UserData.WriteFlatArchive(WriterPntr);
}

void Field::WriteFlatArchive(BFlatMessageWriter* WriterPntr) const {
  BeginFlatArchive(WriterPntr, 1);
  WriterPntr->AddString("Value", m_Value.c_str());
  WriterPntr->EndMessage();
}

void Command::WriteFlatArchive(BFlatMessageWriter* WriterPntr) const {
  BeginFlatArchive(WriterPntr, 5 + (m_FieldMap.empty() ? 0 : 1));
  WriterPntr->AddBool("Disabled", m_Disabled);
  WriterPntr->AddBool("LogFileEnabled", m_LogFileEnabled);
  WriterPntr->AddBool("Subsidiary", m_Subsidiary);
  WriterPntr->AddString("Template", m_Template.c_str());
  WriterPntr->AddString("Trigger", m_Trigger.c_str());
  if (!m_FieldMap.empty()) {
    WriterPntr->BeginField("FieldList", B_MESSAGE_TYPE, false);
    for (const auto& [Name, FieldPntr] : m_FieldMap) FieldPntr->WriteFlatArchive(WriterPntr);
    WriterPntr->EndField();
  }
  WriterPntr->EndMessage();
}
