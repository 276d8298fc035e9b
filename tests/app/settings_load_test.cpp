// Loading a settings file of many Commands: the archives are rebuilt on
// several threads, yet the outcome is a one-by-one load's, and a file
// damaged anywhere is judged as reading the whole message judges it.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "app/CommandListLoad.h"
#include "app/settings_sandbox.h"

namespace {

// A Command with Fields, archived with its subsidiary children when it
// has them.
BMessage ArchiveOf(const Command& Archived) {
  BMessage Archive(B_ARCHIVED_OBJECT);
  EXPECT_EQ(Archived.Archive(&Archive, true), B_OK);
  return Archive;
}

Command* NewCommand(const std::string& Name, const char* Trigger, int FieldCount) {
  Command* CommandPntr = new Command(Name.c_str());
  CommandPntr->m_Template = "echo Value";
  CommandPntr->m_Trigger = Trigger;
  for (int Index = 0; Index < FieldCount; Index++) {
    Field* FieldPntr = new Field(("Value " + std::to_string(Index)).c_str());
    FieldPntr->m_Value = Name;
    CommandPntr->InternalAddField(FieldPntr);
  }
  return CommandPntr;
}

// Archives of every kind a load meets, Count of them in all: plain
// Commands, one with a subsidiary child inside, a later one taking an
// earlier one's name, an object of another class, a Field list holding a
// Command and a Field twice, and an entry that rebuilds into nothing.
std::vector<BMessage> VariedArchives(int Count) {
  std::vector<BMessage> Archives;
  for (int Index = 0; int(Archives.size()) < Count; Index++) {
    const std::string Name = "Command " + std::to_string(Index);
    std::unique_ptr<Command> Made(NewCommand(Name, Index % 3 == 0 ? "* * * * *" : "", Index % 4));
    switch (Index % 7) {
      case 1: {
        Command* Child = NewCommand(Name + ".001", "", 1);
        Child->m_Subsidiary = true;
        Made->m_CommandChildren.push_back(Child);
        break;
      }
      case 2:
        Made->SetName(("Command " + std::to_string(Index - 2)).c_str());
        break;
      case 3: {
        BMessage Archive = ArchiveOf(*Made);
        BMessage Inner = ArchiveOf(*std::unique_ptr<Command>(NewCommand("Inner", "", 1)));
        Archive.AddMessage("FieldList", &Inner);
        BMessage Twice;
        Archive.FindMessage("FieldList", 0, &Twice);
        Archive.AddMessage("FieldList", &Twice);
        Archives.push_back(Archive);
        continue;
      }
      case 4: {
        Field Stray("Stray");
        BMessage Archive(B_ARCHIVED_OBJECT);
        Stray.Archive(&Archive, true);
        Archives.push_back(Archive);
        continue;
      }
      case 5:
        Archives.push_back(BMessage(B_ARCHIVED_OBJECT));
        continue;
    }
    Archives.push_back(ArchiveOf(*Made));
  }
  return Archives;
}

// What a load left, relative to the serial and token that were next when
// it began, the application's serial last.
std::vector<std::string> Outcome(const KalvaneApp& App, int32 FirstSerial, int32 FirstToken) {
  std::vector<std::string> Lines;
  auto Line = [&](const BaseChangeScriptable& Object) {
    Lines.push_back(std::string(Object.Name()) + " serial " +
                    std::to_string(Object.GetSerial() - FirstSerial) + " token " +
                    std::to_string(Object.Token() - FirstToken) +
                    (Object.Looper() == &App ? "" : " outside the looper"));
  };
  for (auto& [Name, CommandPntr] : App.m_CommandMap) {
    Line(*CommandPntr);
    Lines.back() += " state " + std::to_string(CommandPntr->m_CommandState);
    for (auto& [FieldName, FieldPntr] : CommandPntr->m_FieldMap) Line(*FieldPntr);
  }
  Lines.push_back("application serial " + std::to_string(App.m_ChangeSerial - FirstSerial));
  return Lines;
}

class SettingsLoad : public SettingsSandbox {
 protected:
  // Runs Load on the application with the archives' bytes and returns its
  // outcome.
  template <typename LoadFunction>
  std::vector<std::string> LoadWith(const std::vector<BMessage>& Archives, LoadFunction Load) {
    m_App->DeleteAllCommands();
    std::vector<std::string> Bytes;
    for (const BMessage& Archive : Archives) Bytes.push_back(FlattenToString(Archive));
    std::vector<std::string_view> Views(Bytes.begin(), Bytes.end());
    const int32 FirstSerial = GetNextSerialNumber() + 1;
    const int32 FirstToken = BHandler().Token() + 1;
    Load(Views);
    m_App->RecalculateAncestry();
    return Outcome(*m_App, FirstSerial, FirstToken);
  }

  // The reference: each archive rebuilt and registered in turn.
  void LoadOneByOne(const std::vector<std::string_view>& Views) {
    for (std::string_view Bytes : Views) {
      BMessage Archive;
      ASSERT_EQ(Archive.Unflatten(Bytes.data(), Bytes.size()), B_OK);
      BArchivable* ObjectPntr = instantiate_object(&Archive);
      Command* CommandPntr = dynamic_cast<Command*>(ObjectPntr);
      if (CommandPntr == nullptr) {
        delete ObjectPntr;
        continue;
      }
      ASSERT_TRUE(m_App->InternalAddCommandGuts(CommandPntr, nullptr, 0));
      CommandPntr->SetStateRecursive(CS_READY_TO_RUN);
    }
    m_App->ChangeHappened(false);
  }

  // The settings file holding the archives, as a save writes it.
  std::string SettingsBytes(const std::vector<BMessage>& Archives) {
    BMessage Settings(kSettingsWhatCode);
    Settings.AddString(kTemporaryDirectoryFieldName, "");
    for (const BMessage& Archive : Archives) Settings.AddMessage(kCommandListFieldName, &Archive);
    return FlattenToString(Settings);
  }
};

TEST_F(SettingsLoad, ManyArchivesRebuiltSideBySideEndAsOneByOne) {
  // Enough archives for several threads, and few enough for one.
  for (int Count : {9000, 40}) {
    SCOPED_TRACE(Count);
    const std::vector<BMessage> Archives = VariedArchives(Count);
    std::vector<std::string> OneByOne =
        LoadWith(Archives, [&](const std::vector<std::string_view>& Views) {
          LoadOneByOne(Views);
        });
    std::vector<std::string> Loaded =
        LoadWith(Archives, [&](const std::vector<std::string_view>& Views) {
          LoadCommandList(m_App.get(), Views);
        });
    EXPECT_GT(OneByOne.size(), size_t(Count) / 2);
    EXPECT_EQ(Loaded, OneByOne);
  }
}

// Archives as a save writes them: lone Commands in name order, with names
// whose letter case puts them out of byte order, names of one file name
// ("c$", "c-" and "c/" all give "c-"), Fields, cron Triggers and Triggers
// naming Commands on either side, and now and then an entry that rebuilds
// into nothing or into an object of another class between them.
std::vector<BMessage> ArchivesInNameOrder(int Count) {
  const char* const kPrefixes[] = {"alpha ", "Beta ", "c$", "c-", "c/", "Delta "};
  std::vector<std::string> Names;
  for (int Index = 0; Index < Count; Index++)
    Names.push_back(kPrefixes[Index % 6] + std::to_string(10000 + Index / 6));
  std::sort(Names.begin(), Names.end(), LessThanCharStringStruct());
  std::vector<BMessage> Archives;
  for (int Index = 0; Index < Count; Index++) {
    const std::string& Trigger = Index % 4 == 0   ? "* * * * *"
                                 : Index % 4 == 1 ? Names[(Index * 7) % Count]
                                                  : "";
    Archives.push_back(
        ArchiveOf(*std::unique_ptr<Command>(NewCommand(Names[Index], Trigger.c_str(), Index % 3))));
    if (Index % 50 == 7) Archives.push_back(BMessage(B_ARCHIVED_OBJECT));
    if (Index % 50 == 31) {
      Field Stray("Stray");
      BMessage StrayArchive(B_ARCHIVED_OBJECT);
      Stray.Archive(&StrayArchive, true);
      Archives.push_back(StrayArchive);
    }
  }
  return Archives;
}

// What the registry's indexes answer after a load: each Command's links,
// the holder of its file name, and the links once the Commands that the
// most Triggers name are gone (found through the Trigger index).
std::vector<std::string> Indexes(KalvaneApp& App) {
  std::vector<std::string> Lines;
  auto AddLinks = [&] {
    for (auto& [Name, CommandPntr] : App.m_CommandMap) {
      std::string Line = std::string(Name) + " <-";
      if (CommandPntr->m_CommandParent != nullptr) Line += CommandPntr->m_CommandParent->Name();
      Line += " :";
      for (const Command* Child : CommandPntr->m_CommandChildren)
        Line += " " + std::string(Child->Name());
      const Command* Holder = App.FindCommandSharingPaths(Name, nullptr);
      Lines.push_back(Line + " file " + (Holder != nullptr ? Holder->Name() : "-"));
    }
  };
  AddLinks();
  std::vector<Command*> Named;
  for (auto& [Name, CommandPntr] : App.m_CommandMap)
    if (!CommandPntr->m_CommandChildren.empty()) Named.push_back(CommandPntr);
  for (Command* CommandPntr : Named) {
    App.InternalRemoveCommand(CommandPntr);
    delete CommandPntr;
  }
  AddLinks();
  return Lines;
}

TEST_F(SettingsLoad, ArchivesInNameOrderRegisteredTogetherEndAsOneByOne) {
  // Enough Commands for slices on several threads, and few enough for one.
  for (int Count : {12000, 40}) {
    SCOPED_TRACE(Count);
    const std::vector<BMessage> Archives = ArchivesInNameOrder(Count);
    std::vector<std::string> OneByOne =
        LoadWith(Archives, [&](const std::vector<std::string_view>& Views) {
          LoadOneByOne(Views);
        });
    std::vector<std::string> OneByOneIndexes = Indexes(*m_App);
    std::vector<std::string> Loaded =
        LoadWith(Archives, [&](const std::vector<std::string_view>& Views) {
          LoadCommandList(m_App.get(), Views);
        });
    EXPECT_EQ(Loaded, OneByOne);
    EXPECT_EQ(Indexes(*m_App), OneByOneIndexes);
    EXPECT_GT(OneByOne.size(), size_t(Count));
  }
  // Entries of other classes alone: no Command, and no serial but the
  // application's.
  Field Stray("Stray");
  BMessage StrayArchive(B_ARCHIVED_OBJECT);
  Stray.Archive(&StrayArchive, true);
  const std::vector<BMessage> NoCommand = {StrayArchive, BMessage(B_ARCHIVED_OBJECT)};
  EXPECT_EQ(LoadWith(NoCommand,
                     [&](const std::vector<std::string_view>& Views) {
                       LoadCommandList(m_App.get(), Views);
                     }),
            LoadWith(NoCommand, [&](const std::vector<std::string_view>& Views) {
              LoadOneByOne(Views);
            }));
}

TEST_F(SettingsLoad, ANameTwiceAnywhereEndsAsOneByOne) {
  // The order is checked a block of archives at a time and again where
  // the blocks meet, so a Command that takes the name of the one before
  // it is met at a block's first archive and inside a block alike.
  for (size_t Later : {64, 128, 150}) {
    SCOPED_TRACE(Later);
    std::vector<BMessage> Archives;
    for (int Index = 0; Index < 200; Index++) {
      const std::string Name = "Command " + std::to_string(1000 + Index);
      Archives.push_back(ArchiveOf(*std::unique_ptr<Command>(NewCommand(Name, "", 1))));
    }
    const std::string Taken = "Command " + std::to_string(1000 + Later - 1);
    Archives[Later] = ArchiveOf(*std::unique_ptr<Command>(NewCommand(Taken, "", 2)));
    const std::vector<std::string> OneByOne =
        LoadWith(Archives, [&](const std::vector<std::string_view>& Views) {
          LoadOneByOne(Views);
        });
    EXPECT_EQ(LoadWith(Archives,
                       [&](const std::vector<std::string_view>& Views) {
                         LoadCommandList(m_App.get(), Views);
                       }),
              OneByOne);
  }
}

// The registry's order that a bulk load leaves is the registry's, and
// follows it as Commands come and go, whether listed or visited in slices.
TEST_F(SettingsLoad, TheOrderABulkLoadLeavesFollowsTheRegistry) {
  LoadWith(ArchivesInNameOrder(12000), [&](const std::vector<std::string_view>& Views) {
    LoadCommandList(m_App.get(), Views);
  });
  auto Expect = [&](const char* Step) {
    SCOPED_TRACE(Step);
    std::vector<Command*> Walked;
    for (auto& [Name, CommandPntr] : m_App->m_CommandMap) Walked.push_back(CommandPntr);
    EXPECT_EQ(m_App->CommandsInOrder(), Walked);
    std::vector<Command*> Visited(Walked.size());
    std::vector<int> Visits(Walked.size());
    m_App->ForEachRegisteredOnThreads(4, [&](unsigned, size_t Index, Command* CommandPntr) {
      Visited[Index] = CommandPntr;
      Visits[Index]++;
    });
    EXPECT_EQ(Visited, Walked);
    EXPECT_EQ(std::count(Visits.begin(), Visits.end(), 1), ptrdiff_t(Walked.size()));
  };
  Expect("loaded");
  Command* Gone = m_App->m_CommandMap.find_by_order(5000)->second;
  m_App->InternalRemoveCommand(Gone);
  delete Gone;
  Expect("one removed");
  m_App->InternalAddCommand(new Command("Beta 10500.5"));
  Expect("one added");
}

// The status of a load of the bytes as reading the whole message gives it.
status_t StatusOfWholeRead(const std::string& Bytes) {
  BMessage Message;
  status_t Status = Message.Unflatten(Bytes.data(), Bytes.size());
  if (Status != B_OK) return Status;
  return Message.what == kSettingsWhatCode ? B_OK : B_MISMATCHED_VALUES;
}

TEST_F(SettingsLoad, DamagedFileIsJudgedAsReadingItWholeJudgesIt) {
  const std::string Small = SettingsBytes(VariedArchives(6));
  const std::vector<BMessage> LargeArchives = VariedArchives(6000);
  std::string Large = SettingsBytes(LargeArchives);
  // The last archive claims a byte more than the file holds, which is
  // found once all the others are rebuilt.
  std::string LastTooLong = Large;
  LastTooLong[Large.size() - FlattenToString(LargeArchives.back()).size() - 4]++;
  // One archive in the middle of the large file no longer reads: the
  // name of its first field loses its NUL.
  const size_t Damaged = Large.find("class", Large.size() / 2);
  ASSERT_NE(Damaged, std::string::npos);
  Large[Damaged + 5] = 'X';
  struct Case {
    std::string Name, Bytes;
    status_t Expected;
  };
  std::vector<Case> Cases = {
      {"large, damaged in the middle", Large, B_BAD_DATA},
      {"large, its last archive longer than the file", LastTooLong, B_BAD_DATA},
      {"cut short", Small.substr(0, Small.size() - 3), B_BAD_DATA},
      {"with bytes after the message, which are not read", Small + "trailing", B_OK},
      {"empty", "", B_BAD_DATA},
  };
  // And every byte of the small file changed in turn.
  for (size_t At = 0; At < Small.size(); At++) {
    std::string Changed = Small;
    Changed[At] = char(Changed[At] ^ 0x5A);
    Cases.push_back({"byte " + std::to_string(At) + " changed", Changed, StatusOfWholeRead(Changed)});
  }
  ASSERT_EQ(m_App->LoadSaveSettings(true), B_OK);
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Name);
    WriteFile(SettingsPath(), Each.Bytes);
    const int32 Before = GetNextSerialNumber();
    const int32 TokenBefore = BHandler().Token();
    const status_t Status = m_App->LoadSaveSettings(true);
    ASSERT_EQ(Status, Each.Expected);
    if (Status != B_OK) {
      EXPECT_TRUE(m_App->m_CommandMap.empty());
      // Whatever was rebuilt before the damage was met is given back: a
      // failed load takes no serial and no handler token.
      EXPECT_EQ(GetNextSerialNumber() - Before, 1);
      EXPECT_EQ(BHandler().Token() - TokenBefore, 1);
    }
  }
}

}  // namespace
