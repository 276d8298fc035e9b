// The five Models built into the program, and how the Model map is filled.

#include <filesystem>
#include <regex>

#include "app/Archivable.h"
#include "settings_sandbox.h"

namespace {

using BuiltInModels = SettingsSandbox;
using LoadModels = SettingsSandbox;

// The names of the fields of a message, in their order.
std::vector<std::string> FieldOrder(const BMessage& Message) {
  // Fields are asked for by position with B_ANY_TYPE, so the result holds names of every type in
  // stored order. The walk ends at the first index that does not give B_OK, and a message without
  // fields yields an empty list.
  std::vector<std::string> Names;
  const char* NamePntr = nullptr;
  type_code Type = 0;
  for (int32 Index = 0; Message.GetInfo(B_ANY_TYPE, Index, &NamePntr, &Type) == B_OK; Index++)
    Names.push_back(NamePntr);
  return Names;
}

// Uses EXPECT because gtest's ASSERT macros need a function that returns void. A missing entry is
// therefore recorded as a failure, and the caller goes on with the empty message.
BMessage UserDataEntry(const BMessage& Archive, int32 Index) {
  BMessage Entry;
  EXPECT_EQ(Archive.FindMessage("UserData", Index, &Entry), B_OK);
  EXPECT_EQ(Entry.what, B_SIMPLE_DATA);
  return Entry;
}

TEST_F(BuiltInModels, AreTheFiveModelsInOrderWithTheirVersionsTriggersAndFields) {
  ASSERT_EQ(m_App->LoadSaveSettings(true), B_OK);

  const struct {
    const char* Name;
    const char* Version;
    const char* Trigger;
    // The second string goes through regex_match, which must match the whole Value. Plain texts
    // work as patterns too, while a literal * or a dot that must be a dot is escaped, as in
    // "pub/\\*".
    std::vector<std::pair<std::string, std::string>> Fields;  // name, Value or pattern
  } Expected[] = {
      {"Alert", "Sat Feb 17 17:20:21 2018", "", {{"Message Text", "Insert your message here."}}},
      {"Copy a Web Site",
       "Sat Feb 17 17:20:22 2018",
       "",
       {{"DestDir", "/boot/home/"},
        {"URL", "http://anonymous:[^@/]+@[^/]*example[^/]*/pub/index.html"}}},
      {"Download File(s)",
       "Sat Feb 17 17:20:22 2018",
       "",
       {{"DestDir", "/boot/home/"}, {"URL", "ftp://anonymous:[^@/]+@[^/]*example[^/]*/pub/\\*"}}},
      {"List Subdirectories",
       "Sat Feb 17 17:20:23 2018",
       "",
       {{"Directory", "/boot/home/config/settings/"}}},
      {"Play Sound",
       "Sat Feb 17 17:20:23 2018",
       "* * * * 00,15,30,45",
       {{"Path", "/boot/system/lib/python2\\.7/test/audiodata/pluck-pcm16\\.wav"}}},
  };
  // Has to be an ASSERT: the loop below advances the map iterator once for each expected Model and
  // would run past the end of a shorter map.
  ASSERT_EQ(ModelNames().size(), std::size(Expected));
  // Walking the map itself, rather than looking names up, is what checks the order of the Models.
  auto Iter = m_App->m_ModelMap.begin();
  for (const auto& Model : Expected) {
    SCOPED_TRACE(Model.Name);
    const BMessage& Archive = *(Iter++)->second;
    EXPECT_STREQ(Archive.GetString("_name"), Model.Name);
    EXPECT_EQ(Archive.what, B_ARCHIVED_OBJECT);
    // "builtin" stands last because LoadModels adds that mark to an archive that is otherwise
    // complete; the rest is the order in which a Command archives itself, followed by its
    // FieldList.
    EXPECT_EQ(
        FieldOrder(Archive),
        (std::vector<std::string>{"class", "_name", "UserData", "Disabled", "LogFileEnabled",
                                  "Subsidiary", "Template", "Trigger", "FieldList", "builtin"}));
    EXPECT_STREQ(Archive.GetString("class"), "Command");
    EXPECT_TRUE(Archive.GetBool("builtin"));
    // The default of true makes a flag that is absent or set fail alike, and HasData also checks
    // that it was stored as a bool.
    for (const char* Flag : {"Disabled", "LogFileEnabled", "Subsidiary"})
      EXPECT_TRUE(Archive.HasData(Flag, B_BOOL_TYPE) && !Archive.GetBool(Flag, true)) << Flag;
    EXPECT_STREQ(Archive.GetString("Trigger"), Model.Trigger);

    // Exactly two entries, in key order. The "Original Model" entry carries two "result" strings,
    // the Model's name at index 0 and its version at index 1, which the upgrade at start compares.
    ASSERT_EQ(CountOf(Archive, "UserData"), 2);
    BMessage Description = UserDataEntry(Archive, 0);
    EXPECT_STREQ(Description.GetString("key"), "Description");
    EXPECT_EQ(CountOf(Description, "result"), 1);
    BMessage Original = UserDataEntry(Archive, 1);
    EXPECT_STREQ(Original.GetString("key"), "Original Model");
    // Starts as null pointers, so a failed FindString shows up below as a mismatch; EXPECT_STREQ
    // accepts null.
    const char* Strings[2] = {};
    EXPECT_EQ(Original.FindString("result", 0, &Strings[0]), B_OK);
    EXPECT_EQ(Original.FindString("result", 1, &Strings[1]), B_OK);
    EXPECT_STREQ(Strings[0], Model.Name);
    EXPECT_STREQ(Strings[1], Model.Version);

    ASSERT_EQ(CountOf(Archive, "FieldList"), static_cast<int32>(Model.Fields.size()));
    for (size_t Index = 0; Index < Model.Fields.size(); Index++) {
      BMessage FieldArchive;
      ASSERT_EQ(Archive.FindMessage("FieldList", Index, &FieldArchive), B_OK);
      EXPECT_EQ(FieldArchive.what, B_ARCHIVED_OBJECT);
      EXPECT_STREQ(FieldArchive.GetString("class"), "Field");
      EXPECT_EQ(FieldArchive.GetString("_name"), Model.Fields[Index].first);
      // An absent Value is read as "" and so fails against these patterns instead of handing the
      // regex a null pointer.
      EXPECT_TRUE(std::regex_match(FieldArchive.GetString("Value", ""),
                                   std::regex(Model.Fields[Index].second)))
          << FieldArchive.GetString("Value", "");
    }
  }
}

// Template and help texts are compared literally, since the quotes, escapes and line breaks in
// them are easily damaged when the built-in data is edited.
TEST_F(BuiltInModels, KeepTheirTextsExactly) {
  ASSERT_EQ(m_App->LoadSaveSettings(true), B_OK);
  const BMessage& List = *m_App->m_ModelMap.at("List Subdirectories");
  EXPECT_STREQ(List.GetString("Template"),
               "cd ; cd \"Directory\" ; ExitCode=$? ; if [[ $ExitCode != 0 ]] ; then exit "
               "$ExitCode ; fi ; unalias ls 2> /dev/null ; echo -n -e \"\\nListing of directory "
               "and subdirectories starting at \" ; ls -Rla \"$PWD\"");

  const BMessage& Download = *m_App->m_ModelMap.at("Download File(s)");
  EXPECT_STREQ(UserDataEntry(Download, 0).GetString("result"),
               "Download a file from an FTP or HTTP (web) server.  Can use wildcards with FTP "
               "downloads (like \"*.txt\") to specify multiple files.  Only downloads if the "
               "server has a newer version of the file.");
  BMessage UrlField;
  ASSERT_EQ(Download.FindMessage("FieldList", 1, &UrlField), B_OK);
  // No FieldList or flags here: a Field's archive has just these four, with its user data before
  // its Value.
  EXPECT_EQ(FieldOrder(UrlField),
            (std::vector<std::string>{"class", "_name", "UserData", "Value"}));
  EXPECT_STREQ(UserDataEntry(UrlField, 0).GetString("result"),
               "Since this uses wget, the URL can be for FTP or HTTP servers.  FTP ones also let "
               "you use wildcards like * and ? to pick multiple files.");

  std::string PlaySound = UserDataEntry(*m_App->m_ModelMap.at("Play Sound"), 0).GetString("result");
  // Searching backwards from position 0 can only find a match at the very start, so this is a test
  // for a prefix.
  EXPECT_EQ(PlaySound.rfind("Plays a single sound file, once.\n\nThe sample /boot/", 0), 0u);
  // The piece looked for spans a paragraph break, so it also proves that the blank line survived
  // inside the text.
  EXPECT_NE(PlaySound.find("as of 2015.\n\nUnfortunately"), std::string::npos);
  const std::string Ending = "so you sometimes don't hear the end of the sound.";
  EXPECT_EQ(PlaySound.substr(PlaySound.size() - Ending.size()), Ending);
}

TEST_F(BuiltInModels, MakeACommandLikeTheAlertExample) {
  ASSERT_EQ(m_App->LoadSaveSettings(true), B_OK);
  // Looks the Model up as "alert" although it is named "Alert", because the map ignores case. The
  // archive is copied first, so instantiate_object works on the test's own message and not on the
  // one in the map.
  BMessage Archive = *m_App->m_ModelMap.at("alert");
  std::unique_ptr<BArchivable> Object(instantiate_object(&Archive));
  // Alert only borrows the object; Object keeps ownership and deletes it at the end of the test.
  Command* Alert = dynamic_cast<Command*>(Object.get());
  ASSERT_NE(Alert, nullptr);
  EXPECT_EQ(Alert->m_Template, "alert --info \"Message Text\"");
  EXPECT_EQ(Alert->m_Trigger, "");
  ASSERT_EQ(Alert->m_FieldMap.size(), 1u);
  EXPECT_STREQ(Alert->m_FieldMap.begin()->first, "Message Text");
  EXPECT_EQ(Alert->m_FieldMap.begin()->second->m_Value, "Insert your message here.");
  EXPECT_STREQ(Alert->UserDataGetString("Original Model", "", 0), "Alert");
  EXPECT_STREQ(Alert->UserDataGetString("Original Model", "", 1), "Sat Feb 17 17:20:21 2018");
}

// Builds a message shaped like the Model list of a settings or Model file. A null name leaves
// "_name" out altogether, which differs from an empty name.
BMessage ModelList(std::vector<std::pair<const char*, const char*>> NamesAndTemplates) {
  BMessage List(kSettingsWhatCode);
  for (auto& [Name, Template] : NamesAndTemplates) {
    BMessage Model(B_ARCHIVED_OBJECT);
    Model.AddString("class", "Command");
    if (Name != nullptr) Model.AddString("_name", Name);
    Model.AddString("Template", Template);
    List.AddMessage(kModelListFieldName, &Model);
  }
  return List;
}

// Five entries in two loads leave two Models. "FETCH" loses to "Fetch" within one list and "fetch"
// loses to it across calls, so a later load never replaces an earlier Model. The builtin mark
// follows the second argument of LoadModels; with false the field is not added at all, rather than
// added as false.
TEST_F(LoadModels, KeepsTheFirstOfEachNameSkipsTheNamelessAndMarksOnlyBuiltInOnes) {
  BMessage First = ModelList({{"Fetch", "first"}, {nullptr, "nameless"}, {"FETCH", "second"}});
  m_App->LoadModels(&First, true);
  BMessage Second = ModelList({{"fetch", "third"}, {"User", "mine"}});
  m_App->LoadModels(&Second, false);

  EXPECT_EQ(ModelNames(), (std::vector<std::string>{"Fetch", "User"}));
  EXPECT_STREQ(m_App->m_ModelMap.at("fetch")->GetString("Template"), "first");
  EXPECT_TRUE(m_App->m_ModelMap.at("Fetch")->GetBool("builtin"));
  EXPECT_FALSE(m_App->m_ModelMap.at("User")->HasData("builtin", B_BOOL_TYPE));
  for (auto& [Key, ModelPntr] : m_App->m_ModelMap)
    EXPECT_EQ(Key, ModelPntr->GetString("_name")) << "the key is the message's own name";
}

// ChangeHappened comes before the load, so the serial to be recorded is the one current at the
// time of loading. A list without Models must still record it and leave the map empty.
TEST_F(LoadModels, SetsTheModelSerialEvenWithoutAModelList) {
  EXPECT_EQ(m_App->m_SerialWhenModelsLastChanged, -1);
  m_App->ChangeHappened(false);
  BMessage Empty(kSettingsWhatCode);
  m_App->LoadModels(&Empty, false);
  EXPECT_EQ(m_App->m_SerialWhenModelsLastChanged, m_App->m_ChangeSerial);
  EXPECT_TRUE(m_App->m_ModelMap.empty());
}

// Since the first Model of a name wins, precedence is simply load order: built-in ones, then Model
// files by name, then the settings file.
TEST_F(LoadModels, BuiltInModelsOutrankModelFilesWhichOutrankTheUsersAndNoneIsSaved) {
  // Two Model files in the user's folder define "Shared"; the first by
  // name wins, whatever order the folder lists them in. One also tries to
  // replace a built-in Model.
  WriteFile(UserModelsDirectory() + "/one",
                 FlattenToString(ModelList({{"Shared", "from one"}, {"Alert", "impostor"}})));
  WriteFile(UserModelsDirectory() + "/two",
                 FlattenToString(ModelList({{"Shared", "from two"}})));
  // Files that are no Model files are passed over without a word.
  BMessage OtherWhat = ModelList({{"Stray", ""}});
  // Everything else in this message is a valid Model list, so only its what code can make the
  // loader reject it.
  OtherWhat.what = B_ARCHIVED_OBJECT;
  WriteFile(UserModelsDirectory() + "/other-what", FlattenToString(OtherWhat));
  std::string Truncated = FlattenToString(ModelList({{"Cut", ""}}));
  WriteFile(UserModelsDirectory() + "/truncated", Truncated.substr(0, Truncated.size() / 2));
  std::filesystem::create_directory(UserModelsDirectory() + "/folder");
  // A read-only open of a pipe that has no writer blocks by default, so a loader that opened this
  // entry like a regular file could hang the start.
  ASSERT_EQ(mkfifo((UserModelsDirectory() + "/pipe").c_str(), 0600), 0);
  // The user's own Models in the settings file come last.
  WriteFile(SettingsPath(),
                 FlattenToString(ModelList({{"Shared", "from settings"}, {"Mine", "user"}})));

  // The capture surrounds the whole load, so a complaint about any of the unusable entries above
  // would make the test fail.
  testing::internal::CaptureStderr();
  ASSERT_EQ(m_App->LoadSaveSettings(true), B_OK);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  EXPECT_STREQ(m_App->m_ModelMap.at("Alert")->GetString("Template"),
               "alert --info \"Message Text\"");
  EXPECT_STREQ(m_App->m_ModelMap.at("Shared")->GetString("Template"),
               "from one");
  // Models from files carry the same mark as those in the program, and the mark is what keeps them
  // out of the saved settings.
  EXPECT_TRUE(m_App->m_ModelMap.at("Shared")->GetBool("builtin"));
  EXPECT_FALSE(m_App->m_ModelMap.at("Mine")->GetBool("builtin"));
  EXPECT_EQ(m_App->m_ModelMap.count("Stray") + m_App->m_ModelMap.count("Cut"), 0u);

  // Only "Mine" is written back. The user's own "Shared" was already dropped at load as a
  // duplicate of the one in file "one", so saving removes it from the settings file as well.
  ASSERT_EQ(m_App->LoadSaveSettings(false), B_OK);
  EXPECT_EQ(ArchiveNames(ReadMessageFile(SettingsPath()), kModelListFieldName),
            std::vector<std::string>{"Mine"});
}

}  // namespace
