// The Models of the application: archived Commands kept by name, and the
// start-up upgrade of Commands made from an older version of a Model.

#include <cstdio>
#include <string>

#include "app/KalvaneApp.h"
#include "app/ModelVersion.h"
#include "app/SettingsFormat.h"

void KalvaneApp::LoadModels(const BMessage* MessagePntr, bool BuiltIn) {
  type_code Type = 0;
  int32 Count = 0;
  if (MessagePntr != nullptr && MessagePntr->GetInfo(kModelListFieldName, &Type, &Count) == B_OK &&
      Type == B_MESSAGE_TYPE) {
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
  }
  m_SerialWhenModelsLastChanged = m_ChangeSerial;
}

void KalvaneApp::DeleteAllModels() {
  for (auto& [Name, ModelPntr] : m_ModelMap) delete ModelPntr;
  m_ModelMap.clear();
}

void KalvaneApp::UpdateWithNewerModels() {
  for (auto& [Name, CommandPntr] : m_CommandMap) {
    // Copies: the upgrade replaces the entry these strings live in.
    std::string ModelName = CommandPntr->UserDataGetString(kOriginalModelKey, "", 0);
    if (ModelName.empty()) continue;  // not made from a Model, even one named ""
    auto ModelIter = m_ModelMap.find(ModelName.c_str());
    if (ModelIter == m_ModelMap.end()) continue;
    const BMessage* ModelPntr = ModelIter->second;

    std::string CommandVersion = CommandPntr->UserDataGetString(kOriginalModelKey, "", 1);
    std::string ModelVersion = ModelArchiveVersion(ModelPntr);
    if (CommandVersion == ModelVersion) continue;

    printf("Upgrading Command \"%s\" using Model \"%s\".  Moved from version \"%s\" to \"%s\".\n",
           CommandPntr->Name(), ModelName.c_str(), CommandVersion.c_str(), ModelVersion.c_str());
    CommandPntr->UpgradeFromNewerModel(ModelPntr);
    CommandPntr->UserDataDelete(kOriginalModelKey);
    CommandPntr->UserDataAddString(kOriginalModelKey, ModelName.c_str());
    CommandPntr->UserDataAddString(kOriginalModelKey, ModelVersion.c_str());
    g_SettingsNeedSaving = true;
  }
  fflush(stdout);
}
