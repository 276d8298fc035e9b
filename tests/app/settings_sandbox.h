// The settings and Model tests: each test gets a fresh home folder (the
// platform's directories point into it) and an application object in
// g_App that can be restarted, as the program would be.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/SettingsFormat.h"
#include "model/Command.h"
#include "model/Field.h"
#include "support/AppFixture.h"
#include "support/Files.h"

class SettingsSandbox : public AppFixture {
 protected:
  std::string SettingsDirectory() const { return m_Home.Path("config/QORVKalvane"); }
  std::string SettingsPath(const char* FileName = kSettingsFileName) const {
    return SettingsDirectory() + "/" + FileName;
  }
  std::string UserModelsDirectory() const { return m_Home.Path("data/Kalvane"); }

  // Registers a Command with a Template and Fields (name, Value pairs).
  Command* AddCommand(const char* Name, const char* Template = "",
                      std::vector<std::pair<const char*, const char*>> Fields = {}) {
    Command* CommandPntr = new Command(Name);
    CommandPntr->m_Template = Template;
    for (auto& [FieldName, Value] : Fields) {
      Field* FieldPntr = new Field(FieldName);
      FieldPntr->m_Value = Value;
      CommandPntr->InternalAddField(FieldPntr);
    }
    m_App->InternalAddCommand(CommandPntr);
    return CommandPntr;
  }

  std::vector<std::string> CommandNames() const {
    std::vector<std::string> Names;
    for (auto& [Name, CommandPntr] : m_App->m_CommandMap) Names.push_back(Name);
    return Names;
  }
  std::vector<std::string> ModelNames() const {
    std::vector<std::string> Names;
    for (auto& [Name, ModelPntr] : m_App->m_ModelMap) Names.push_back(Name);
    return Names;
  }

};

inline std::string FlattenToString(const BMessage& Message) {
  std::string Bytes;
  EXPECT_EQ(Message.Flatten(&Bytes), B_OK);
  return Bytes;
}

// The message of a settings or Model file; what is 0 when it does not read.
inline BMessage ReadMessageFile(const std::string& Path) {
  std::string Bytes = ReadFile(Path);
  BMessage Message;
  if (Message.Unflatten(Bytes.data(), Bytes.size()) != B_OK) Message.what = 0;
  return Message;
}

inline int32 CountOf(const BMessage& Message, const char* FieldName) {
  type_code Type = 0;
  int32 Count = 0;
  if (Message.GetInfo(FieldName, &Type, &Count) != B_OK) return 0;
  return Count;
}

// The "_name" of every archive in a list field, in order.
inline std::vector<std::string> ArchiveNames(const BMessage& Message, const char* FieldName) {
  std::vector<std::string> Names;
  BMessage Archive;
  for (int32 Index = 0; Message.FindMessage(FieldName, Index, &Archive) == B_OK; Index++)
    Names.push_back(Archive.GetString("_name", ""));
  return Names;
}
