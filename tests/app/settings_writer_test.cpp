// A save writes its file straight from the Commands: the bytes must be
// exactly those of the settings message built from the archives the
// scripting side makes (Command::Archive) and flattened.

#include <string>

#include "exec/CommandLog.h"
#include "settings_sandbox.h"

namespace {

// The settings message as a message: the temporary directory, the log file
// limit unless it is the default, each Command's shallow archive and the
// Models that are not built in.
std::string ReferenceSettingsBytes(const KalvaneApp& App) {
  BMessage Settings(kSettingsWhatCode);
  EXPECT_EQ(Settings.AddString(kTemporaryDirectoryFieldName, App.m_UserSpecifiedTemporaryDirectory),
            B_OK);
  if (App.m_LogFileLimit != kDefaultLogFileLimit) {
    EXPECT_EQ(Settings.AddInt64(kLogFileLimitFieldName, App.m_LogFileLimit), B_OK);
  }
  for (auto& [Name, CommandPntr] : App.m_CommandMap) {
    BMessage Archive(B_ARCHIVED_OBJECT);
    EXPECT_EQ(CommandPntr->Archive(&Archive, false), B_OK);
    EXPECT_EQ(Settings.AddMessage(kCommandListFieldName, &Archive), B_OK);
  }
  for (auto& [Name, ModelPntr] : App.m_ModelMap)
    if (!ModelPntr->GetBool("builtin", false)) {
      EXPECT_EQ(Settings.AddMessage(kModelListFieldName, ModelPntr), B_OK);
    }
  return FlattenToString(Settings);
}

class SettingsWriter : public SettingsSandbox {
 public:
  void AddNothing() {}
  void AddEveryKindOfContent();
  void AddLargeLibrary();
};

// Every kind of content a library holds.
void SettingsWriter::AddEveryKindOfContent() {
  Command* Plain = AddCommand("Plain");
  Plain->m_Trigger = "";

  Command* Rich = AddCommand("Rich \xc3\xa9t\xc3\xa9", "echo \"Word\" \"Empty\" \"Long\"",
                             {{"Word", "hello"}, {"Empty", ""}, {"Long", ""}});
  Rich->m_FieldMap.find("Long")->second->m_Value = std::string(300000, 'x');
  Rich->m_Trigger = "0 5 * * *";
  Rich->m_LogFileEnabled = true;
  Rich->UserDataAddString("Original Model", "Alert");
  BMessage TwoStrings(B_SIMPLE_DATA);
  TwoStrings.AddString("result", "first");
  TwoStrings.AddString("result", "");
  BMessage Null(B_SIMPLE_DATA);
  BMessage Numbers(B_SIMPLE_DATA);
  Numbers.AddInt32("result", 7);
  Numbers.AddInt32("result", -1);
  BMessage Inner(0x494e4e52);  // 'INNR'
  Inner.AddString("a", "b");
  BMessage Nested(B_SIMPLE_DATA);
  Nested.AddMessage("result", &Inner);
  Rich->UserDataSet("Two strings", &TwoStrings);
  Rich->UserDataSet("Null", &Null);
  Rich->UserDataSet("Numbers", &Numbers);
  Rich->UserDataSet("Nested", &Nested);
  Rich->m_FieldMap.find("Word")->second->UserDataAddString("Hint", "a greeting");

  // An embedded NUL ends a string in the archive, as AddString reads it.
  Command* Cut = AddCommand("Cut", "");
  Cut->m_Template = std::string("before\0after", 12);

  Command* Parent = AddCommand("Parent", "true");
  Command* Sub = AddCommand("Parent Sub", "echo sub");
  Sub->m_Trigger = "Parent";
  Sub->m_Subsidiary = true;
  Command* Off = AddCommand("Off", "false");
  Off->m_Disabled = true;
  Off->m_Trigger = "Parent";
  (void)Parent;

  BMessage Models(kSettingsWhatCode);
  for (const char* Name : {"My Model", "Other Model"}) {
    BMessage Model(B_ARCHIVED_OBJECT);
    Model.AddString("class", "Command");
    Model.AddString("_name", Name);
    Model.AddString("Template", "echo model");
    Models.AddMessage(kModelListFieldName, &Model);
  }
  m_App->LoadModels(&Models, false);
  m_App->m_UserSpecifiedTemporaryDirectory = "/var/tmp/mine";
  m_App->m_LogFileLimit = 12345;
}

// Enough Commands that their archives are made on threads, in more
// slices than are made ahead, and go out in many writes; one archive
// larger than a write.
void SettingsWriter::AddLargeLibrary() {
  for (int Index = 0; Index < 6000; Index++)
    AddCommand(("Command " + std::to_string(Index)).c_str(),
               std::string(1000, char('a' + Index % 26)).c_str(), {{"F", "v"}});
  AddCommand("Huge", std::string(3 << 20, 'h').c_str());
}

TEST_F(SettingsWriter, TheSavedFileIsTheFlattenedSettingsMessage) {
  struct Case {
    const char* Name;
    void (SettingsWriter::*Fill)();
  } Cases[] = {
      {"the built-in Models only", &SettingsWriter::AddNothing},
      {"every kind of content", &SettingsWriter::AddEveryKindOfContent},
      {"a large library", &SettingsWriter::AddLargeLibrary},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    ASSERT_EQ(Restart(), B_OK);
    m_App->DeleteAllCommands();
    (this->*C.Fill)();
    ASSERT_EQ(m_App->LoadSaveSettings(false), B_OK);
    const std::string Saved = ReadFile(SettingsPath());
    const std::string Expected = ReferenceSettingsBytes(*m_App);
    ASSERT_EQ(Saved.size(), Expected.size());
    EXPECT_TRUE(Saved == Expected);
  }
}

}  // namespace
