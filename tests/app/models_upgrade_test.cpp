// Upgrading Commands at start from a different version of their Model.

#include "settings_sandbox.h"

namespace {

using ModelUpgrade = SettingsSandbox;

// Describes one user data entry, for a Command, a Model or a Field, in a form short enough to
// write inline in the tests.
struct UserDataSpec {
  const char* Key;
  std::vector<const char*> Strings;  // none: an int32 value instead
};

// All strings go under the single name "result", so their position in Strings becomes their index:
// {"Fetch", "v2"} stores the name at 0 and the version at 1. An empty list stores the int32 42,
// which stands for data that is not a string.
BMessage UserDataEntry(const UserDataSpec& Spec) {
  BMessage Entry(B_SIMPLE_DATA);
  Entry.AddString("key", Spec.Key);
  for (const char* String : Spec.Strings) Entry.AddString("result", String);
  if (Spec.Strings.empty()) Entry.AddInt32("result", 42);
  return Entry;
}

struct FieldSpec {
  const char* Name;  // null: an entry without a name
  const char* Value;
  std::vector<UserDataSpec> UserData;
  // Can be set to another class to make an entry that is no Field and must be passed over by the
  // upgrade.
  const char* Class = "Field";
};

// A Model archive as Model creation makes it; a null Template leaves it out.
BMessage ModelArchive(const char* Name, const char* Template, std::vector<UserDataSpec> UserData,
                      std::vector<FieldSpec> Fields = {}) {
  BMessage Model(B_ARCHIVED_OBJECT);
  Model.AddString("class", "Command");
  Model.AddString("_name", Name);
  for (const UserDataSpec& Spec : UserData) {
    BMessage Entry = UserDataEntry(Spec);
    Model.AddMessage("UserData", &Entry);
  }
  Model.AddBool("Disabled", false);
  Model.AddBool("LogFileEnabled", false);
  Model.AddBool("Subsidiary", false);
  // Leaving the Template out matters to the tests below: an upgrade from such a Model renews the
  // version and nothing else.
  if (Template != nullptr) Model.AddString("Template", Template);
  Model.AddString("Trigger", "");
  for (const FieldSpec& Spec : Fields) {
    BMessage FieldArchive(B_ARCHIVED_OBJECT);
    FieldArchive.AddString("class", Spec.Class);
    if (Spec.Name != nullptr) FieldArchive.AddString("_name", Spec.Name);
    for (const UserDataSpec& Entry : Spec.UserData) {
      BMessage EntryMessage = UserDataEntry(Entry);
      FieldArchive.AddMessage("UserData", &EntryMessage);
    }
    FieldArchive.AddString("Value", Spec.Value);
    Model.AddMessage("FieldList", &FieldArchive);
  }
  return Model;
}

// Adds to the Models already loaded, and the first of a name wins. To put a different Model under
// the same name, call DeleteAllModels before this.
void LoadOneModel(KalvaneApp* AppPntr, const BMessage& Model, bool BuiltIn = true) {
  BMessage List(kSettingsWhatCode);
  List.AddMessage(kModelListFieldName, &Model);
  AppPntr->LoadModels(&List, BuiltIn);
}

// The upgrade reports each step on standard output, so an empty result means that no Command was
// touched.
std::string Upgrade(KalvaneApp* AppPntr) {
  testing::internal::CaptureStdout();
  AppPntr->UpdateWithNewerModels();
  return testing::internal::GetCapturedStdout();
}

// Index 0 is the name of the Model the Command came from and index 1 that Model's version.
// "(none)" makes a missing string distinguishable from an empty one.
const char* OriginalModel(const Command* CommandPntr, int32 Index) {
  return CommandPntr->UserDataGetString("Original Model", "(none)", Index);
}

// The Command and the Model overlap on purpose in each kind of data. Template, HelpText and the
// Field's Hint are overwritten, Icon and DestDir are new, and Description, RenameGUIMode and the
// URL's Value must stay the user's.
TEST_F(ModelUpgrade, TakesTheModelsTemplateUserDataAndMissingFieldsAndKeepsTheUsersOwn) {
  Command* Fetch =
      AddCommand("Daily Fetch", "old template", {{"URL", "http://mine"}, {"Extra", "x"}});
  Fetch->m_Trigger = "* * * * 30";
  Fetch->m_Disabled = true;
  Fetch->UserDataAddString("Description", "my own words");
  Fetch->UserDataAddString("HelpText", "old help");
  // Written in lower case while the Model says "RenameGUIMode": user data keys ignore case, and
  // the user's value has to be recognized and kept despite the different spelling.
  Fetch->UserDataAddString("renameguimode", "user mode");
  Fetch->UserDataAddString("UserOnly", "stays");
  Fetch->UserDataAddString("Original Model", "Fetch");
  Fetch->UserDataAddString("Original Model", "v1");
  Fetch->m_FieldMap.at("URL")->UserDataAddString("Hint", "old hint");

  // The last two Fields, one without a name and one of class "Command", must leave no trace in the
  // Command or in the notes.
  LoadOneModel(m_App.get(), ModelArchive("Fetch", "new template",
                                         {{"Description", {"model words"}},
                                          {"HelpText", {"new help"}},
                                          {"Icon", {}},
                                          {"Original Model", {"Fetch", "v2"}},
                                          {"RenameGUIMode", {"model mode"}}},
                                         {{"DestDir", "/home/", {}},
                                          {"URL", "http://model", {{"Hint", {"new hint"}}}},
                                          {nullptr, "nameless", {}},
                                          {"Bogus", "", {}, "Command"}}));
  int32 SerialBefore = m_App->m_ChangeSerial;
  // Cleared so that finding it set afterwards can only be the work of the upgrade.
  g_SettingsNeedSaving = false;

  // The notes come in the order of the work: version, Template, user data by key, then Fields by
  // name. Entries that are kept, and the "Original Model" entry itself, get no note. User data of
  // a Field is reported under the Field's name, here "URL", and not under the Command's.
  EXPECT_EQ(Upgrade(m_App.get()),
            "Upgrading Command \"Daily Fetch\" using Model \"Fetch\".  Moved from version \"v1\" "
            "to \"v2\".\n"
            "Upgrading \"Daily Fetch\" template from \"old template\" to \"new template\".\n"
            "Upgrading \"Daily Fetch\" user data \"HelpText\"\n  from \"old help\"\n  to   \"new "
            "help\"\n"
            "Upgrading \"Daily Fetch\" non-string user data \"Icon\".\n"
            "Upgrading \"Daily Fetch\" missing Field \"DestDir\" by making a new one.\n"
            "Upgrading \"URL\" user data \"Hint\"\n  from \"old hint\"\n  to   \"new hint\"\n");

  EXPECT_EQ(Fetch->m_Template, "new template");
  EXPECT_STREQ(Fetch->UserDataGetString("Description", "", 0), "my own words");
  EXPECT_STREQ(Fetch->UserDataGetString("HelpText", "", 0), "new help");
  EXPECT_STREQ(Fetch->UserDataGetString("RenameGUIMode", "", 0), "user mode");
  EXPECT_STREQ(Fetch->UserDataGetString("UserOnly", "", 0), "stays");
  int32 Icon = 0;
  EXPECT_EQ(Fetch->m_UserData.at("Icon").FindInt32("result", &Icon), B_OK);
  EXPECT_EQ(Icon, 42);
  EXPECT_STREQ(OriginalModel(Fetch, 0), "Fetch");
  EXPECT_STREQ(OriginalModel(Fetch, 1), "v2");

  // URL and Extra were there before and DestDir was added. A Field that the Model does not know,
  // like Extra, is not removed.
  EXPECT_EQ(Fetch->m_FieldMap.size(), 3u);
  EXPECT_EQ(Fetch->m_FieldMap.at("URL")->m_Value, "http://mine");
  EXPECT_STREQ(Fetch->m_FieldMap.at("URL")->UserDataGetString("Hint", "", 0), "new hint");
  EXPECT_EQ(Fetch->m_FieldMap.at("Extra")->m_Value, "x");
  EXPECT_EQ(Fetch->m_FieldMap.at("DestDir")->m_Value, "/home/");

  EXPECT_EQ(Fetch->m_Trigger, "* * * * 30");
  EXPECT_TRUE(Fetch->m_Disabled);
  EXPECT_TRUE(g_SettingsNeedSaving);
  // An upgrade asks for a save through the flag alone and does not advance the change serial.
  EXPECT_EQ(m_App->m_ChangeSerial, SerialBefore);

  EXPECT_EQ(Upgrade(m_App.get()), "") << "the versions are equal now";
}

// Versions are compared as text for equality, not as dates, so an older Model upgrades a Command
// just as a newer one does. A Command with no "Original Model" entry is left alone, even when a
// Model with an empty name exists that a missing name might be taken to mean.
TEST_F(ModelUpgrade, HappensForAnyDifferenceOfVersionsAndOnlyForCommandsMadeFromAModel) {
  const struct {
    const char* Case;
    std::vector<const char*> CommandOriginal;  // empty: no "Original Model" entry
    std::vector<UserDataSpec> ModelUserData;
    bool Upgraded;
    // The version expected on the Command afterwards. It is "" in the case where the Model spells
    // the key "original model": its version then counts as empty, which differs from "v1".
    const char* NewVersion;
    // Lower case by default while the Commands say "Fetch", so each upgrade in the table also
    // shows that the Model is found regardless of case.
    const char* ModelName = "fetch";
  } Cases[] = {
      {"equal versions", {"Fetch", "v1"}, {{"Original Model", {"Fetch", "v1"}}}, false, "v1"},
      {"an older Model",
       {"Fetch", "Sun Mar  1 10:00:00 2020"},
       {{"Original Model", {"Fetch", "Sat Feb 17 17:20:22 2018"}}},
       true,
       "Sat Feb 17 17:20:22 2018"},
      {"no version on the Command", {"Fetch"}, {{"Original Model", {"Fetch", "v1"}}}, true, "v1"},
      {"the Model's key differs in case",
       {"Fetch", "v1"},
       {{"original model", {"Fetch", "v1"}}},
       true,
       ""},
      {"a Template set by the user", {}, {{"Original Model", {"Fetch", "v2"}}}, false, "(none)"},
      {"no entry, and a Model named \"\"",
       {},
       {{"Original Model", {"", "v2"}}},
       false,
       "(none)",
       ""},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Case);
    // Both have to be emptied for each case. An earlier "fetch" Model would otherwise win over the
    // new one, and earlier Commands would add notes of their own.
    m_App->DeleteAllCommands();
    m_App->DeleteAllModels();
    Command* Fetch = AddCommand("Mine", "old");
    for (const char* String : Case.CommandOriginal)
      Fetch->UserDataAddString("Original Model", String);
    LoadOneModel(m_App.get(), ModelArchive(Case.ModelName, "new", Case.ModelUserData));
    g_SettingsNeedSaving = false;

    std::string Notes = Upgrade(m_App.get());
    EXPECT_EQ(Notes.empty(), !Case.Upgraded) << Notes;
    EXPECT_EQ(Fetch->m_Template, Case.Upgraded ? "new" : "old");
    EXPECT_EQ(g_SettingsNeedSaving, Case.Upgraded);
    EXPECT_STREQ(OriginalModel(Fetch, 0), Case.CommandOriginal.empty() ? "(none)" : "Fetch");
    EXPECT_STREQ(OriginalModel(Fetch, 1), Case.NewVersion);
  }
}

// The Model offers a new HelpText and a Field named "Other", yet neither is taken because it has
// no Template. The flag must still be set, since the new version has to reach the settings file or
// the same upgrade would repeat at the next start.
TEST_F(ModelUpgrade, AModelWithoutATemplateOnlyRenewsTheVersion) {
  Command* Fetch = AddCommand("Mine", "old", {{"URL", "mine"}});
  Fetch->UserDataAddString("Original Model", "Fetch");
  Fetch->UserDataAddString("Original Model", "v1");
  Fetch->UserDataAddString("HelpText", "old help");
  LoadOneModel(m_App.get(),
               ModelArchive("Fetch", nullptr,
                            {{"HelpText", {"new help"}}, {"Original Model", {"Fetch", "v2"}}},
                            {{"Other", "model", {}}}));
  g_SettingsNeedSaving = false;

  EXPECT_EQ(Upgrade(m_App.get()),
            "Upgrading Command \"Mine\" using Model \"Fetch\".  Moved from version \"v1\" to "
            "\"v2\".\n");
  EXPECT_EQ(Fetch->m_Template, "old");
  EXPECT_STREQ(Fetch->UserDataGetString("HelpText", "", 0), "old help");
  EXPECT_EQ(Fetch->m_FieldMap.size(), 1u);
  EXPECT_STREQ(OriginalModel(Fetch, 1), "v2");
  EXPECT_TRUE(g_SettingsNeedSaving);
}

// A library saved by an earlier program whose "Alert" Model was older: the
// start upgrades the Command, the save keeps it, the next start is quiet.
TEST_F(ModelUpgrade, ACommandFromAnOlderBuiltInModelIsUpgradedOnceAcrossRestarts) {
  BMessage OldAlert = ModelArchive(
      "Alert", "alert \"Message Text\"",
      {{"Description", {"my alert"}}, {"Original Model", {"Alert", "Fri Jan  5 09:00:00 2018"}}},
      {{"Message Text", "Wake up!", {}}});
  // A Command's archive has the same shape as a Model's, so only the name needs changing.
  // "Original Model" still says "Alert", and that entry, not the Command's name, leads to the
  // Model.
  OldAlert.ReplaceString("_name", "Wake Up");
  BMessage Settings(kSettingsWhatCode);
  Settings.AddString(kTemporaryDirectoryFieldName, "");
  Settings.AddMessage(kCommandListFieldName, &OldAlert);
  WriteFile(SettingsPath(), FlattenToString(Settings));

  // Brings in the built-in Models together with the saved Command, so both sides of the comparison
  // are in place before the upgrade runs.
  ASSERT_EQ(m_App->LoadSaveSettings(true), B_OK);
  EXPECT_EQ(Upgrade(m_App.get()),
            "Upgrading Command \"Wake Up\" using Model \"Alert\".  Moved from version \"Fri Jan  "
            "5 09:00:00 2018\" to \"Sat Feb 17 17:20:21 2018\".\n"
            "Upgrading \"Wake Up\" template from \"alert \"Message Text\"\" to \"alert --info "
            "\"Message Text\"\".\n");
  Command* WakeUp = m_App->InternalFindCommand("Wake Up");
  // The Value and the Description differ from those of the built-in Model and must survive, though
  // the Template was replaced.
  EXPECT_EQ(WakeUp->m_FieldMap.at("Message Text")->m_Value, "Wake up!");
  EXPECT_STREQ(WakeUp->UserDataGetString("Description", "", 0), "my alert");
  ASSERT_TRUE(g_SettingsNeedSaving);
  ASSERT_EQ(m_App->LoadSaveSettings(false), B_OK);

  ASSERT_EQ(Restart(), B_OK);
  EXPECT_EQ(Upgrade(m_App.get()), "");
  // Looked up again by name, because the pointer from before the restart belongs to the earlier
  // run.
  EXPECT_STREQ(OriginalModel(m_App->InternalFindCommand("Wake Up"), 1), "Sat Feb 17 17:20:21 2018");
}

// A large registry is searched in slices side by side; the upgrades still
// come in name order, each Command once, wherever its slice begins.
TEST_F(ModelUpgrade, ALargeRegistryIsUpgradedInNameOrder) {
  constexpr int kCommands = 30000;
  std::string Expected;
  for (int Index = 0; Index < kCommands; Index++) {
    // Zero padding makes name order equal to number order: "C00997" sorts before "C01994", whereas
    // "C997" would sort after "C1994".
    char Name[32];
    snprintf(Name, sizeof Name, "C%05d", Index);
    Command* CommandPntr = AddCommand(Name);
    // Marks numbers 0, 997, 1994 and so on up to 29910, plus the last one, 29999. That is 32
    // Commands spread over the whole registry, including both ends.
    if (Index % 997 != 0 && Index != kCommands - 1) continue;
    CommandPntr->UserDataAddString("Original Model", "Fetch");
    CommandPntr->UserDataAddString("Original Model", "v1");
    Expected += std::string("Upgrading Command \"") + Name +
                "\" using Model \"Fetch\".  Moved from version \"v1\" to \"v2\".\n";
  }
  // Without a Template each upgrade prints a single line, so comparing the whole output checks the
  // order and that no Command comes twice or is missed.
  LoadOneModel(m_App.get(), ModelArchive("Fetch", nullptr, {{"Original Model", {"Fetch", "v2"}}}));
  EXPECT_EQ(Upgrade(m_App.get()), Expected);
}

}  // namespace
