// Settings and Model files written on other machines load: Haiku's format
// in the other byte order, and BeOS R5's in both.

#include "settings_foreign_format.h"
#include "settings_sandbox.h"

namespace {

using ForeignFiles = SettingsSandbox;

// Builds one settings library in the neutral form of ForeignMessage, writes it in three foreign
// formats and checks that the app loads the same Commands, Fields and Models from each. The small
// builders nest into one another: UserData entries go into Fields and Commands, and those go into
// the settings message. Each pass writes the file first and then restarts the app, since loading
// happens in the restart and pointers from an earlier pass are dead afterwards. The writer is
// itself checked against fixed bytes, so that writer and loader can't simply share a mistake.
ForeignMessage UserData(const std::string& Key, std::vector<std::string> Strings) {
  ForeignMessage Entry{B_SIMPLE_DATA, {}};
  return Entry.String("key", {Key}).String("result", std::move(Strings));
}

// Works on its own copy of the archive and returns the result, so a caller has to assign it back;
// the message passed in stays as it was.
ForeignMessage WithFlags(ForeignMessage Archive, bool LogFileEnabled, bool Subsidiary,
                         const std::string& Template, const std::string& Trigger) {
  return Archive.Bool("Disabled", false)
      .Bool("LogFileEnabled", LogFileEnabled)
      .Bool("Subsidiary", Subsidiary)
      .String("Template", {Template})
      .String("Trigger", {Trigger});
}

// A library with a Command that has UserData and a Field, its subsidiary
// child with a number in its UserData, and a Model of the user's.
ForeignMessage ForeignSettings() {
  ForeignMessage DestDir{B_ARCHIVED_OBJECT, {}};
  DestDir.String("class", {"Field"})
      .String("_name", {"DestDir"})
      .Messages("UserData", {UserData("Description", {"Where the files go"})})
      .String("Value", {"/boot/home/Downloads"});

  ForeignMessage Backup{B_ARCHIVED_OBJECT, {}};
  Backup.String("class", {"Command"})
      .String("_name", {"Backup"})
      .Messages("UserData",
                {UserData("Description", {"Nightly"}),
                 UserData("Original Model", {"Download File(s)", "Sat Feb 17 17:20:22 2018"})});
  Backup = WithFlags(Backup, true, false, "cd \"DestDir\"", "* * * * 00");
  // The Field goes in as a nested message inside a Command that is itself nested in the settings,
  // so flattening recurses several levels deep.
  Backup.Messages("FieldList", {DestDir});

  ForeignMessage Count{B_SIMPLE_DATA, {}};
  // A number among entries that otherwise hold strings: its bytes depend on the byte order, so
  // reading it the wrong way round would not give 7.
  Count.String("key", {"Count"}).Int32("result", 7);
  ForeignMessage Child{B_ARCHIVED_OBJECT, {}};
  Child.String("class", {"Command"})
      .String("_name", {"Backup.001.Alert"})
      .Messages("UserData", {Count});
  // The trigger names the parent. No parent pointer is stored, so the links checked after loading
  // must come from this text.
  Child = WithFlags(Child, false, true, "alert \"Done\"", "Backup");

  ForeignMessage Model{B_ARCHIVED_OBJECT, {}};
  Model.String("class", {"Command"}).String("_name", {"My Model"});
  Model = WithFlags(Model, false, false, "echo mine", "");

  ForeignMessage Settings{kSettingsWhatCode, {}};
  Settings.String(kTemporaryDirectoryFieldName, {"/var/tmp/from-afar"})
      .Messages(kCommandListFieldName, {Backup, Child})
      .Messages(kModelListFieldName, {Model});
  return Settings;
}

const struct {
  const char* Name;
  ForeignFormat Format;
} kFormats[] = {
    {"Haiku, big-endian", ForeignFormat::HaikuBigEndian},
    {"BeOS R5, little-endian, short forms", ForeignFormat::R5LittleEndianShort},
    {"BeOS R5, big-endian, long forms", ForeignFormat::R5BigEndianLong},
};

TEST(ForeignFormatWriter, ReproducesTheWorkedR5Example) {
  ForeignMessage Message{kSettingsWhatCode, {}};
  Message.String(kTemporaryDirectoryFieldName, {""});
  std::string Bytes = ForeignWriter(ForeignFormat::R5LittleEndianShort).Flatten(Message);
  const unsigned char Expected[] = {0x31, 0x42, 0x4f, 0x46, 0x52, 0x4b, 0x4c, 0x96,
                                    0x40, 0x00, 0x00, 0x00, 0x56, 0x4c, 0x4b, 0x51,
                                    0x01, 0x0b, 0x52, 0x54, 0x53, 0x43, 0x08, 0x1f};
  // The bytes 0x08 and 0x1f below are the body size and name length. The field is 1 + 4 + 1 + 1 +
  // 31 + 8 = 46 bytes, and with the 18 fixed bytes that makes 64.
  ASSERT_EQ(Bytes.size(), 64u);
  // Compares the header and the start of the field. The checksum can be followed by hand:
  // 0x40000000 + 0x564C4B51 + 1 = 0x964C4B52, stored little-endian as 52 4B 4C 96.
  EXPECT_EQ(Bytes.substr(0, sizeof Expected),
            std::string(reinterpret_cast<const char*>(Expected), sizeof Expected));
}

TEST_F(ForeignFiles, SettingsFileFromAnotherMachineLoadsWhole) {
  for (const auto& Format : kFormats) {
    SCOPED_TRACE(Format.Name);
    WriteFile(SettingsPath(), ForeignWriter(Format.Format).Flatten(ForeignSettings()));
    testing::internal::CaptureStderr();
    ASSERT_EQ(Restart(), B_OK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    EXPECT_EQ(m_App->m_UserSpecifiedTemporaryDirectory, "/var/tmp/from-afar");
    // Loading keeps the stored subsidiary name; the child is not numbered anew.
    ASSERT_EQ(CommandNames(), (std::vector<std::string>{"Backup", "Backup.001.Alert"}));
    Command* Backup = m_App->InternalFindCommand("Backup");
    Command* Child = m_App->InternalFindCommand("Backup.001.Alert");
    EXPECT_STREQ(Backup->UserDataGetString("Description", "", 0), "Nightly");
    EXPECT_STREQ(Backup->UserDataGetString("Original Model", "", 1), "Sat Feb 17 17:20:22 2018");
    EXPECT_TRUE(Backup->m_LogFileEnabled);
    EXPECT_EQ(Backup->m_Template, "cd \"DestDir\"");
    EXPECT_EQ(Backup->m_Trigger, "* * * * 00");
    // Asserted before the lookup because at() throws on a missing key; the Model checks below do
    // the same.
    ASSERT_EQ(Backup->m_FieldMap.count("DestDir"), 1u);
    Field* DestDir = Backup->m_FieldMap.at("DestDir");
    EXPECT_EQ(DestDir->m_Value, "/boot/home/Downloads");
    EXPECT_STREQ(DestDir->UserDataGetString("Description", "", 0), "Where the files go");

    EXPECT_TRUE(Child->m_Subsidiary);
    // Backup is the direct parent and also the top of the family, so both links lead to the same
    // Command.
    EXPECT_EQ(Child->m_CommandParent, Backup);
    EXPECT_EQ(Child->m_CommandAncestor, Backup);
    int32 Count = 0;
    EXPECT_EQ(Child->m_UserData.at("Count").FindInt32("result", &Count), B_OK);
    EXPECT_EQ(Count, 7);

    ASSERT_EQ(m_App->m_ModelMap.count("My Model"), 1u);
    // A Model from the settings file belongs to the user, so it isn't marked as built in. The
    // total of 6 is this one and five others.
    EXPECT_FALSE(m_App->m_ModelMap.at("My Model")->GetBool("builtin"));
    EXPECT_EQ(m_App->m_ModelMap.size(), 6u);
  }
}

TEST_F(ForeignFiles, ModelFileFromAnotherMachineGivesBuiltInModels) {
  for (const auto& Format : kFormats) {
    SCOPED_TRACE(Format.Name);
    ForeignMessage Model{B_ARCHIVED_OBJECT, {}};
    Model.String("class", {"Command"}).String("_name", {"From Afar"});
    Model = WithFlags(Model, false, false, "beep", "");
    ForeignMessage File{kSettingsWhatCode, {}};
    File.Messages(kModelListFieldName, {Model});
    // The file has the same code and list field as a settings file; what makes its Models built in
    // is that it lies in the user's Models directory. Each pass overwrites the file of the one
    // before.
    WriteFile(UserModelsDirectory() + "/Models", ForeignWriter(Format.Format).Flatten(File));

    ASSERT_EQ(Restart(), B_OK);
    ASSERT_EQ(m_App->m_ModelMap.count("From Afar"), 1u);
    EXPECT_TRUE(m_App->m_ModelMap.at("From Afar")->GetBool("builtin"));
    EXPECT_STREQ(m_App->m_ModelMap.at("From Afar")->GetString("Template"), "beep");
  }
}

}  // namespace
