// Upgrading a Command, and its Fields, from a newer version of the Model it
// was made from: the Model's Template, UserData and missing Fields come in;
// the user's Values, Trigger, flags and own Fields stay.

#include <strings.h>

#include <cstdio>
#include <string>

#include "model/BaseChangeScriptable.h"
#include "model/Command.h"
#include "model/Field.h"
#include "model/InstantiateAs.h"

namespace {

// UserData that belongs to the user, not to the Model, in any letter case.
const char* const KeysNotToBeUpgraded[] = {
    "Description",      "RenameGUIMode",         "RenameGUI.Insert", "RenameGUI.Rearrange",
    "RenameGUI.Simple", "RenameMonthConversion", "RenameSampleName",
};

bool IsKeyNotToBeUpgraded(const char* KeyPntr) {
  for (const char* Kept : KeysNotToBeUpgraded)
    if (strcasecmp(Kept, KeyPntr) == 0) return true;
  return false;
}

int32 CountValues(const BMessage* MessagePntr, const char* FieldName) {
  type_code Type = 0;
  int32 Count = 0;
  if (MessagePntr->GetInfo(FieldName, &Type, &Count) != B_OK || Type != B_MESSAGE_TYPE) return 0;
  return Count;
}

}  // namespace

void BaseChangeScriptable::UserDataUpgradeFromNewerModel(const BMessage* ArchiveMessagePntr) {
  int32 Count = CountValues(ArchiveMessagePntr, "UserData");
  for (int32 Index = 0; Index < Count; Index++) {
    BMessage Entry;
    const char* KeyPntr = nullptr;
    if (ArchiveMessagePntr->FindMessage("UserData", Index, &Entry) != B_OK ||
        Entry.FindString("key", &KeyPntr) != B_OK)
      continue;
    if (IsKeyNotToBeUpgraded(KeyPntr)) continue;

    std::string OldString = UserDataGetString(KeyPntr, "", 0);
    const char* NewStringPntr = nullptr;
    if (Entry.FindString("result", 0, &NewStringPntr) != B_OK)
      printf("Upgrading \"%s\" non-string user data \"%s\".\n", Name(), KeyPntr);
    else if (OldString != NewStringPntr)
      printf("Upgrading \"%s\" user data \"%s\"\n  from \"%s\"\n  to   \"%s\"\n", Name(), KeyPntr,
             OldString.c_str(), NewStringPntr);
    UserDataSet(KeyPntr, &Entry);
  }
}

void Command::UpgradeFromNewerModel(const BMessage* ModelMessagePntr) {
  const char* TemplatePntr = nullptr;
  if (ModelMessagePntr->FindString("Template", &TemplatePntr) != B_OK) return;

  if (m_Template != TemplatePntr) {
    printf("Upgrading \"%s\" template from \"%s\" to \"%s\".\n", Name(), m_Template.c_str(),
           TemplatePntr);
    m_Template = TemplatePntr;
  }

  UserDataUpgradeFromNewerModel(ModelMessagePntr);

  int32 Count = CountValues(ModelMessagePntr, "FieldList");
  for (int32 Index = 0; Index < Count; Index++) {
    BMessage FieldArchive;
    const char* FieldNamePntr = nullptr;
    if (ModelMessagePntr->FindMessage("FieldList", Index, &FieldArchive) != B_OK ||
        FieldArchive.FindString("_name", &FieldNamePntr) != B_OK)
      continue;

    // A Field the user has keeps its Value; only its UserData follows the Model.
    auto Existing = m_FieldMap.find(FieldNamePntr);
    if (Existing != m_FieldMap.end()) {
      Existing->second->UserDataUpgradeFromNewerModel(&FieldArchive);
      continue;
    }

    Field* NewFieldPntr = InstantiateAs<Field>(&FieldArchive);
    if (NewFieldPntr == nullptr) continue;
    printf("Upgrading \"%s\" missing Field \"%s\" by making a new one.\n", Name(),
           NewFieldPntr->Name());
    InternalAddField(NewFieldPntr);
  }
}
