// The application's scripting operations: creating a Command, listing,
// creating and deleting Models, and changing the temporary directory.

#include "scripting/AppScriptingOperations.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "app/KalvaneApp.h"
#include "app/ModelVersion.h"
#include "cmdline/ShellHelpers.h"
#include "model/InstantiateAs.h"
#include "scripting/CommandScripting.h"

void CreateCommand(KalvaneApp* AppPntr, ScriptingRequest& Request) {
  const BMessage* MessagePntr = Request.MessagePntr;
  // The name is used as given: creating does not apply the checks of renaming.
  const char* NamePntr = MessagePntr->GetString("name", "Unnamed");
  if (AppPntr->DoesNamedCommandExist(NamePntr)) {
    Request.Fail(B_NAME_IN_USE, "Can't create a Command named \"%s\" because it already exists",
                 NamePntr);
    return;
  }
  if (RefuseUnusableFileName(NamePntr, nullptr,
                             std::string("create a Command named \"") + NamePntr + "\"", Request))
    return;

  Command* CommandPntr = nullptr;
  const char* ModelNamePntr = nullptr;
  if (MessagePntr->FindString("model", &ModelNamePntr) == B_OK) {
    auto Model = AppPntr->m_ModelMap.find(ModelNamePntr);
    if (Model == AppPntr->m_ModelMap.end()) {
      Request.Fail(
          B_NAME_NOT_FOUND,
          "Can't create a Command named \"%s\" because the Model named \"%s\" doesn't exist",
          NamePntr, ModelNamePntr);
      return;
    }
    // The Model's archive rebuilds the Command with its subsidiary children.
    BMessage ArchiveCopy(*Model->second);
    CommandPntr = InstantiateAs<Command>(&ArchiveCopy);
    if (CommandPntr == nullptr) {
      Request.Fail(B_ERROR,
                   "Something went wrong when instantiating a Command named \"%s\" from a Model "
                   "named \"%s\"",
                   NamePntr, ModelNamePntr);
      return;
    }
    CommandPntr->SetName(NamePntr);
  } else {
    CommandPntr = new Command(NamePntr);
  }

  // A new Command starts in edit mode; adding it also names its subsidiaries.
  AppPntr->InternalAddCommand(CommandPntr);
  AppPntr->ChangeHappened(true);
  Request.Succeed();
}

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

void ListModels(const KalvaneApp* AppPntr, ScriptingRequest& Request) {
  BMessage* ReplyPntr = Request.ReplyPntr;
  for (const auto& [NamePntr, ModelPntr] : AppPntr->m_ModelMap) {
    ReplyPntr->AddString("result", NamePntr);
    ReplyPntr->AddString("Datatype of Input", ModelDataType(ModelPntr, "Datatype of Input"));
    ReplyPntr->AddString("Datatype of Output", ModelDataType(ModelPntr, "Datatype of Output"));
  }
  ReplyPntr->AddInt32("serial", AppPntr->m_SerialWhenModelsLastChanged);
  Request.Succeed();
}

void CreateModel(KalvaneApp* AppPntr, ScriptingRequest& Request) {
  // The Command, and no Model of that name yet.
  const char* NamePntr = nullptr;
  status_t Status = Request.MessagePntr->FindString("name", &NamePntr);
  if (Status != B_OK || NamePntr[0] == 0) {
    Request.Fail(Status != B_OK ? Status : B_BAD_VALUE,
                 "Need an additional \"%s\" string to specify the name of the Command to use for "
                 "the new Model",
                 "name");
    return;
  }
  Command* CommandPntr = AppPntr->InternalFindCommand(NamePntr);
  if (CommandPntr == nullptr) {
    Request.Fail(B_NAME_NOT_FOUND,
                 "Unable to create a Model for Command named \"%s\" because no Command with that "
                 "name exists",
                 NamePntr);
    return;
  }
  if (AppPntr->m_ModelMap.find(NamePntr) != AppPntr->m_ModelMap.end()) {
    Request.Fail(B_NAME_IN_USE,
                 "Unable to create a Model for Command named \"%s\" because a Model with that name "
                 "already exists.  Delete it first if you want to replace it",
                 NamePntr);
    return;
  }

  // A deep archive, so that subsidiary children come along.
  BMessage* ArchivePntr = new BMessage(B_ARCHIVED_OBJECT);
  Status = CommandPntr->Archive(ArchivePntr, true);
  if (Status != B_OK) {
    delete ArchivePntr;
    Request.Fail(Status, "Failed to make an Archive copy of Command \"%s\"", NamePntr);
    return;
  }

  // The Model's name and version.
  StampModelVersion(ArchivePntr, CommandPntr->Name());

  // Stored under the name inside the archive, which must be the one asked for.
  const char* ArchiveNamePntr = nullptr;
  if (ArchivePntr->FindString("_name", &ArchiveNamePntr) != B_OK ||
      strcmp(ArchiveNamePntr, NamePntr) != 0) {
    delete ArchivePntr;
    Request.Fail(B_BAD_VALUE,
                 "Something wrong with internal name in Archived copy of Command \"%s\".  Doesn't "
                 "exist or doesn't match Command name",
                 NamePntr);
    return;
  }
  AppPntr->m_ModelMap[ArchiveNamePntr] = ArchivePntr;

  ModelsChanged(AppPntr);
  Request.Succeed();
}

void DeleteModel(KalvaneApp* AppPntr, ScriptingRequest& Request) {
  const char* NamePntr = nullptr;
  status_t Status = Request.SpecifierMsgPntr->FindString("name", &NamePntr);
  if (Status != B_OK || NamePntr[0] == 0) {
    Request.Fail(Status != B_OK ? Status : B_BAD_VALUE,
                 "Need to specify the name of the Model to be deleted");
    return;
  }
  auto Model = AppPntr->m_ModelMap.find(NamePntr);
  if (Model == AppPntr->m_ModelMap.end()) {
    Request.Fail(B_NAME_NOT_FOUND, "Unable to delete Model named \"%s\" because it doesn't exist",
                 NamePntr);
    return;
  }
  BMessage* ModelPntr = Model->second;
  AppPntr->m_ModelMap.erase(Model);  // the key lives in the message: erase first
  delete ModelPntr;
  ModelsChanged(AppPntr);
  Request.Succeed();
}

void ChangeUserTempDir(KalvaneApp* AppPntr, ScriptingRequest& Request, const char* NewValue) {
  const char* PropertyNamePntr = Request.PropertyNamePntr;
  if (NewValue[0] != 0 && NewValue[0] != '/') {
    Request.Fail(B_BAD_VALUE,
                 "The \"%s\" property needs to start with a slash \"/\" since it has to be an "
                 "absolute path.  You specified \"%s\"",
                 PropertyNamePntr, NewValue);
    return;
  }
  // Running Commands keep their temporary files where they started.
  for (const auto& [NamePntr, CommandPntr] : AppPntr->m_CommandMap) {
    if (!CommandPntr->IsRunningOrWaiting()) continue;
    Request.Fail(B_BUSY,
                 "Can't change \"%s\" to \"%s\" while Command \"%s\" is currently running, try "
                 "again later",
                 PropertyNamePntr, NewValue, NamePntr);
    return;
  }
  // No trailing slashes; "/" alone becomes "", the system default.
  std::string Directory = NewValue;
  while (!Directory.empty() && Directory.back() == '/') Directory.pop_back();
  AppPntr->m_UserSpecifiedTemporaryDirectory = Directory;
  AppPntr->ChangeHappened(true);
  AppPntr->m_UserSpecifiedTemporaryDirectorySerial = AppPntr->m_ChangeSerial;
  Request.Succeed();
}
