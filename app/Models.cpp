// The Models of the application: archived Commands kept by name, and the
// start-up upgrade of Commands made from an older version of a Model: the
// Model's Template, UserData and missing Fields come in; the user's Values,
// Trigger, flags and own Fields stay.

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/KalvaneApp.h"
#include "app/ModelVersion.h"
#include "app/SettingsFormat.h"
#include "model/BaseChangeScriptable.h"
#include "model/Command.h"
#include "model/Field.h"
#include "model/InstantiateAs.h"

namespace {

// UserData that belongs to the user, not to the Model, in any letter case.
const char* const kKeysNotToBeUpgraded[] = {
    "Description",      "RenameGUIMode",         "RenameGUI.Insert", "RenameGUI.Rearrange",
    "RenameGUI.Simple", "RenameMonthConversion", "RenameSampleName",
};

bool IsKeyNotToBeUpgraded(const char* KeyPntr) {
  for (const char* Kept : kKeysNotToBeUpgraded)
    if (strcasecmp(Kept, KeyPntr) == 0) return true;
  return false;
}

int32 CountValues(const BMessage* MessagePntr, const char* FieldName) {
  type_code Type = 0;
  int32 Count = 0;
  if (MessagePntr->GetInfo(FieldName, &Type, &Count) != B_OK || Type != B_MESSAGE_TYPE) return 0;
  return Count;
}

// Fewer Commands than this a thread are checked by the loop thread alone.
constexpr size_t kCommandsPerThread = 10000;

}  // namespace

std::string ModelArchiveVersion(const BMessage* ModelPntr) {
  int32 Count = CountValues(ModelPntr, "UserData");
  for (int32 Index = 0; Index < Count; Index++) {
    BMessage Entry;
    const char* KeyPntr = nullptr;
    if (ModelPntr->FindMessage("UserData", Index, &Entry) != B_OK ||
        Entry.FindString("key", &KeyPntr) != B_OK || strcmp(KeyPntr, kOriginalModelKey) != 0)
      continue;
    const char* VersionPntr = nullptr;
    if (Entry.FindString("result", 1, &VersionPntr) != B_OK) return std::string();
    return VersionPntr;
  }
  return std::string();
}

void KalvaneApp::LoadModels(const BMessage* MessagePntr, bool BuiltIn) {
  int32 Count = MessagePntr != nullptr ? CountValues(MessagePntr, kModelListFieldName) : 0;
  for (int32 Index = 0; Index < Count; Index++) {
    BMessage* ModelPntr = new BMessage;
    const char* NamePntr = nullptr;
    if (MessagePntr->FindMessage(kModelListFieldName, Index, ModelPntr) != B_OK ||
        ModelPntr->FindString("_name", &NamePntr) != B_OK ||
        m_ModelMap.find(NamePntr) != m_ModelMap.end()) {
      delete ModelPntr;  // unreadable, nameless, or the name is taken
      continue;
    }
    if (BuiltIn) ModelPntr->AddBool("builtin", true);
    // The key points into the message, so take it after the last change.
    ModelPntr->FindString("_name", &NamePntr);
    m_ModelMap[NamePntr] = ModelPntr;
  }
  m_SerialWhenModelsLastChanged = m_ChangeSerial;
}

void KalvaneApp::DeleteAllModels() {
  for (auto& [Name, ModelPntr] : m_ModelMap) delete ModelPntr;
  m_ModelMap.clear();
}

void KalvaneApp::UpdateWithNewerModels() {
  // 1. Each Model's version, read once: upgrading changes Commands, not Models.
  std::map<const BMessage*, std::string> ModelVersions;
  for (auto& [Name, ModelPntr] : m_ModelMap) ModelVersions[ModelPntr] = ModelArchiveVersion(ModelPntr);

  // 2. Side by side, the Commands to be upgraded and the Model of each:
  // each thread walks a slice of the registry, from its place in name
  // order; finding only reads the Commands and the Models.
  const unsigned Slices = RegistrySlices(kCommandsPerThread);
  std::vector<std::vector<std::pair<Command*, const BMessage*>>> SliceUpgrades(Slices);
  ForEachRegisteredOnThreads(Slices, [&](unsigned Slice, size_t, Command* CommandPntr) {
    if (const BMessage* ModelPntr = NewerModelOf(CommandPntr, ModelVersions))
      SliceUpgrades[Slice].emplace_back(CommandPntr, ModelPntr);
  });

  // 3. Upgraded in name order.
  for (auto& Upgrades : SliceUpgrades) {
    for (auto [CommandPntr, ModelPntr] : Upgrades) {
      const std::string& ModelVersion = ModelVersions[ModelPntr];
      // Copies: the upgrade replaces the entry these strings live in.
      std::string ModelName = CommandPntr->UserDataGetString(kOriginalModelKey, "", 0);
      std::string CommandVersion = CommandPntr->UserDataGetString(kOriginalModelKey, "", 1);
      printf("Upgrading Command \"%s\" using Model \"%s\".  Moved from version \"%s\" to \"%s\".\n",
             CommandPntr->Name(), ModelName.c_str(), CommandVersion.c_str(), ModelVersion.c_str());
      CommandPntr->UpgradeFromNewerModel(ModelPntr);
      CommandPntr->UserDataDelete(kOriginalModelKey);
      CommandPntr->UserDataAddString(kOriginalModelKey, ModelName.c_str());
      CommandPntr->UserDataAddString(kOriginalModelKey, ModelVersion.c_str());
      g_SettingsNeedSaving = true;
    }
  }
  fflush(stdout);
}

const BMessage* KalvaneApp::NewerModelOf(
    const Command* CommandPntr, const std::map<const BMessage*, std::string>& ModelVersions) const {
  const char* ModelName = CommandPntr->UserDataGetString(kOriginalModelKey, "", 0);
  if (*ModelName == 0) return nullptr;  // not made from a Model, even one named ""
  auto ModelIter = m_ModelMap.find(ModelName);
  if (ModelIter == m_ModelMap.end()) return nullptr;
  const std::string& ModelVersion = ModelVersions.at(ModelIter->second);
  if (ModelVersion == CommandPntr->UserDataGetString(kOriginalModelKey, "", 1)) return nullptr;
  return ModelIter->second;
}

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
