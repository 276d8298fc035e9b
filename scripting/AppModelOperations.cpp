// Listing, creating and deleting Models by scripting.

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/KalvaneApp.h"
#include "app/ModelVersion.h"
#include "cmdline/ShellHelpers.h"
#include "scripting/AppScriptingOperations.h"

namespace {

// The string of the last "UserData" entry of the Model whose key is KeyPntr
// (letter case ignored) and whose first value is a string; empty if none.
std::string ModelDataType(const BMessage* ModelPntr, const char* KeyPntr) {
  std::string DataType;
  BMessage Entry;
  for (int32 Index = 0; ModelPntr->FindMessage("UserData", Index, &Entry) == B_OK; Index++) {
    const char* EntryKeyPntr = nullptr;
    const char* ValuePntr = nullptr;
    if (Entry.FindString("key", &EntryKeyPntr) == B_OK && strcasecmp(EntryKeyPntr, KeyPntr) == 0 &&
        Entry.FindString("result", &ValuePntr) == B_OK)
      DataType = ValuePntr;
  }
  return DataType;
}

// Replaces every "Original Model" entry of the archive by one naming
// ModelNamePntr with the current date and time as its version.
void StampModelVersion(BMessage* ArchivePntr, const char* ModelNamePntr) {
  BMessage Entry;
  for (int32 Index = 0; ArchivePntr->FindMessage("UserData", Index, &Entry) == B_OK;) {
    const char* EntryKeyPntr = nullptr;
    if (Entry.FindString("key", &EntryKeyPntr) == B_OK &&
        strcmp(EntryKeyPntr, kOriginalModelKey) == 0)
      ArchivePntr->RemoveData("UserData", Index);
    else
      Index++;
  }
  std::string Version;
  ExpandDateFormat(Version, "%c", "");
  BMessage Stamp(B_SIMPLE_DATA);
  Stamp.AddString("key", kOriginalModelKey);
  Stamp.AddString("result", ModelNamePntr);
  Stamp.AddString("result", Version);
  ArchivePntr->AddMessage("UserData", &Stamp);
}

// The Model's change: a fresh application serial, which the Model serial takes.
void ModelsChanged(KalvaneApp* AppPntr) {
  AppPntr->ChangeHappened(true);
  AppPntr->m_SerialWhenModelsLastChanged = AppPntr->m_ChangeSerial;
}

}  // namespace

void ListModels(const KalvaneApp* AppPntr, BMessage* ReplyPntr) {
  for (const auto& [NamePntr, ModelPntr] : AppPntr->m_ModelMap) {
    ReplyPntr->AddString("result", NamePntr);
    ReplyPntr->AddString("Datatype of Input", ModelDataType(ModelPntr, "Datatype of Input"));
    ReplyPntr->AddString("Datatype of Output", ModelDataType(ModelPntr, "Datatype of Output"));
  }
  ReplyPntr->AddInt32("serial", AppPntr->m_SerialWhenModelsLastChanged);
}

status_t CreateModel(KalvaneApp* AppPntr, const BMessage* MessagePntr, char* ErrorText,
                     size_t ErrorTextSize) {
  // The Command, and no Model of that name yet.
  const char* NamePntr = nullptr;
  status_t Status = MessagePntr->FindString("name", &NamePntr);
  if (Status != B_OK || NamePntr[0] == 0) {
    snprintf(ErrorText, ErrorTextSize,
             "Need an additional \"%s\" string to specify the name of the Command to use for "
             "the new Model",
             "name");
    return Status != B_OK ? Status : B_BAD_VALUE;
  }
  Command* CommandPntr = AppPntr->InternalFindCommand(NamePntr);
  if (CommandPntr == nullptr) {
    snprintf(ErrorText, ErrorTextSize,
             "Unable to create a Model for Command named \"%s\" because no Command with that "
             "name exists",
             NamePntr);
    return B_NAME_NOT_FOUND;
  }
  if (AppPntr->m_ModelMap.find(NamePntr) != AppPntr->m_ModelMap.end()) {
    snprintf(ErrorText, ErrorTextSize,
             "Unable to create a Model for Command named \"%s\" because a Model with that name "
             "already exists.  Delete it first if you want to replace it",
             NamePntr);
    return B_NAME_IN_USE;
  }

  // A deep archive, so that subsidiary children come along.
  BMessage* ArchivePntr = new BMessage(B_ARCHIVED_OBJECT);
  Status = CommandPntr->Archive(ArchivePntr, true);
  if (Status != B_OK) {
    delete ArchivePntr;
    snprintf(ErrorText, ErrorTextSize, "Failed to make an Archive copy of Command \"%s\"",
             NamePntr);
    return Status;
  }

  // The Model's name and version.
  StampModelVersion(ArchivePntr, CommandPntr->Name());

  // Stored under the name inside the archive, which must be the one asked for.
  const char* ArchiveNamePntr = nullptr;
  if (ArchivePntr->FindString("_name", &ArchiveNamePntr) != B_OK ||
      strcmp(ArchiveNamePntr, NamePntr) != 0) {
    delete ArchivePntr;
    snprintf(ErrorText, ErrorTextSize,
             "Something wrong with internal name in Archived copy of Command \"%s\".  Doesn't "
             "exist or doesn't match Command name",
             NamePntr);
    return B_BAD_VALUE;
  }
  AppPntr->m_ModelMap[ArchiveNamePntr] = ArchivePntr;

  ModelsChanged(AppPntr);
  return B_OK;
}

status_t DeleteModel(KalvaneApp* AppPntr, const BMessage* SpecifierMsgPntr, char* ErrorText,
                     size_t ErrorTextSize) {
  const char* NamePntr = nullptr;
  status_t Status = SpecifierMsgPntr->FindString("name", &NamePntr);
  if (Status != B_OK || NamePntr[0] == 0) {
    snprintf(ErrorText, ErrorTextSize, "Need to specify the name of the Model to be deleted");
    return Status != B_OK ? Status : B_BAD_VALUE;
  }
  auto Model = AppPntr->m_ModelMap.find(NamePntr);
  if (Model == AppPntr->m_ModelMap.end()) {
    snprintf(ErrorText, ErrorTextSize,
             "Unable to delete Model named \"%s\" because it doesn't exist", NamePntr);
    return B_NAME_NOT_FOUND;
  }
  BMessage* ModelPntr = Model->second;
  AppPntr->m_ModelMap.erase(Model);  // the key lives in the message: erase first
  delete ModelPntr;
  ModelsChanged(AppPntr);
  return B_OK;
}
