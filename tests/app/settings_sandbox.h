// The settings and Model tests: each test gets a fresh home folder (the
// platform's directories point into it) and an application object in
// g_App that can be restarted, as the program would be.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/KalvaneApp.h"
#include "app/SettingsFormat.h"
#include "model/Command.h"
#include "model/Field.h"

class SettingsSandbox : public ::testing::Test {
 protected:
  void SetUp() override {
    char Template[] = "/tmp/kalvane-settings-tests-XXXXXX";
    ASSERT_NE(mkdtemp(Template), nullptr);
    m_Root = Template;
    setenv("HOME", m_Root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_Root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (m_Root + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (m_Root + "/run").c_str(), 1);
    setenv("TMPDIR", m_Root.c_str(), 1);
    mkdir((m_Root + "/run").c_str(), 0700);
    g_SettingsNeedSaving = false;
    m_App = std::make_unique<KalvaneApp>();
    g_App = m_App.get();
  }

  void TearDown() override {
    g_SettingsNeedSaving = false;  // nothing of a test is saved at the end
    m_App.reset();
    g_App = nullptr;
    std::filesystem::remove_all(m_Root);
  }

  // Ends this run and starts the next one the way main does: a new
  // application that loads the settings. Tests save explicitly, so nothing
  // is left for the destructor to save.
  status_t Restart() {
    g_SettingsNeedSaving = false;
    m_App.reset();
    g_App = nullptr;
    m_App = std::make_unique<KalvaneApp>();
    g_App = m_App.get();
    return m_App->LoadSaveSettings(true);
  }

  std::string SettingsDirectory() const { return m_Root + "/config/QORVKalvane"; }
  std::string SettingsPath(const char* FileName = kSettingsFileName) const {
    return SettingsDirectory() + "/" + FileName;
  }
  std::string UserModelsDirectory() const { return m_Root + "/data/Kalvane"; }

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

  std::string m_Root;
  std::unique_ptr<KalvaneApp> m_App;
};

inline bool FileExists(const std::string& Path) {
  struct stat Info;
  return stat(Path.c_str(), &Info) == 0;
}

inline std::string ReadFileBytes(const std::string& Path) {
  std::ifstream Stream(Path, std::ios::binary);
  std::stringstream Bytes;
  Bytes << Stream.rdbuf();
  return Bytes.str();
}

inline void WriteFileBytes(const std::string& Path, const std::string& Bytes) {
  std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
  std::ofstream Stream(Path, std::ios::binary | std::ios::trunc);
  Stream << Bytes;
}

inline std::string FlattenToString(const BMessage& Message) {
  std::string Bytes;
  EXPECT_EQ(Message.Flatten(&Bytes), B_OK);
  return Bytes;
}

// The message of a settings or Model file; what is 0 when it does not read.
inline BMessage ReadMessageFile(const std::string& Path) {
  std::string Bytes = ReadFileBytes(Path);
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
