#include "exec/RunHistory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

class RunHistoryTest : public testing::Test {
 protected:
  void SetUp() override {
    char Template[] = "/tmp/kalvane-history-XXXXXX";
    ASSERT_NE(mkdtemp(Template), nullptr);
    m_Folder = Template;
    m_Path = m_Folder + "/QORVKalvane/History";
  }
  void TearDown() override { std::system(("rm -rf '" + m_Folder + "'").c_str()); }

  std::string FileBytes() const {
    std::ifstream In(m_Path, std::ios::binary);
    std::stringstream Bytes;
    Bytes << In.rdbuf();
    return Bytes.str();
  }
  void SetFileBytes(const std::string& Bytes) const {
    std::ofstream(m_Path, std::ios::binary | std::ios::trunc) << Bytes;
  }

  // "started-finished:exit" of each run, oldest first; "s" marks a stop.
  static std::string Summary(const RunHistory& History, const std::string& Name) {
    const std::vector<RunRecord>* Runs = History.Runs(Name);
    if (Runs == nullptr) return "none";
    std::string Text;
    for (const RunRecord& Run : *Runs) {
      if (!Text.empty()) Text += " ";
      Text += std::to_string(Run.Started) + "-" + std::to_string(Run.Finished) + ":" +
              std::to_string(Run.ExitCode) + (Run.Stopped ? "s" : "");
    }
    return Text;
  }

  // A record as the file holds it; Data is given with Field and Name.
  static std::string Record(char Kind, const std::string& Data) {
    return Field(Data.size() + 1, 4) + Kind + Data;
  }
  static std::string Field(uint64_t Value, int Bytes) {
    std::string Out;
    for (int Index = 0; Index < Bytes; Index++) Out += char((Value >> (8 * Index)) & 0xff);
    return Out;
  }
  static std::string Name(const std::string& Text) { return Field(Text.size(), 2) + Text; }

  std::string m_Folder;
  std::string m_Path;
};

TEST_F(RunHistoryTest, SurvivesARestartFollowingRenamesAndDeletions) {
  {
    RunHistory History;
    History.Load(m_Path);
    History.RunStarted("Backup", 100, 0);
    History.RunEnded("Backup", 160, 3, false, 42, 500);
    History.RunStarted("Backup", 200, 500);
    History.RunEnded("Backup", 205, 143, true, 0, 700);
    History.RunStarted("Sync", 300, 0);
    History.RunStarted("Doomed", 310, 0);
    History.Renamed("Backup", "Nightly Backup");
    History.Forget("Doomed");
    EXPECT_EQ(History.Runs("Nightly Backup")->back().To, 700);
  }
  RunHistory Reloaded;
  testing::internal::CaptureStderr();
  Reloaded.Load(m_Path);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(Summary(Reloaded, "nightly backup"), "100-160:3 200-205:143s");
  EXPECT_EQ(Reloaded.Runs("Nightly Backup")->front().Bytes, 42);
  // The Output offsets belonged to the session that ended.
  EXPECT_EQ(Reloaded.Runs("Nightly Backup")->back().To, -1);
  EXPECT_EQ(Summary(Reloaded, "Backup"), "none");
  EXPECT_EQ(Summary(Reloaded, "Sync"), "300-0:0");
  EXPECT_EQ(Summary(Reloaded, "Doomed"), "none");

  Reloaded.KeepOnly(1, [](size_t) { return "Sync"; });
  EXPECT_EQ(Summary(Reloaded, "Nightly Backup"), "none");
  EXPECT_EQ(Summary(Reloaded, "Sync"), "300-0:0");
}

// Names are one whatever their letter case, and up to a NUL, as in every
// name-keyed map; a rename onto a name with runs replaces them. Reloaded,
// the file reads the same.
TEST_F(RunHistoryTest, NamesDifferingInCaseOrAfterANulAreOne) {
  const std::string WithNul("Sync\0old", 8);
  RunHistory History;
  History.Load(m_Path);
  uint64 Names = History.NamesVersion(), Changes = History.Version();
  History.RunStarted("Backup", 100, 0);
  History.RunEnded("BACKUP", 160, 3, false, 0, 0);
  History.RunStarted("Sync", 200, 0);
  History.RunEnded(WithNul, 205, 1, false, 0, 0);
  EXPECT_EQ(History.NamesVersion(), Names + 2);
  History.RunStarted("backup", 300, 0);
  EXPECT_EQ(History.NamesVersion(), Names + 2);
  EXPECT_GT(History.Version(), Changes + 4);
  History.Renamed("SYNC", "Backup");
  History.Forget(std::string("sync\0", 5));
  EXPECT_EQ(Summary(History, "backup"), "200-205:1");
  EXPECT_EQ(Summary(History, "Sync"), "none");
  RunHistory Reloaded;
  Reloaded.Load(m_Path);
  EXPECT_EQ(Summary(Reloaded, "BackUp"), "200-205:1");
  EXPECT_EQ(Summary(Reloaded, WithNul), "none");
}

TEST_F(RunHistoryTest, AppendsOneRecordPerEventAndKeepsTheLastHundredRuns) {
  RunHistory History;
  History.Load(m_Path);
  struct stat Before {};
  for (int Run = 1; Run <= 105; Run++) {
    History.RunStarted("Tick", Run * 10, 0);
    if (Run == 1) {
      ASSERT_EQ(stat(m_Path.c_str(), &Before), 0);
    }
    History.RunEnded("Tick", Run * 10 + 1, 0, false, 0, 0);
  }
  ASSERT_EQ(History.Runs("Tick")->size(), kHistoryRunsKept);
  EXPECT_EQ(History.Runs("Tick")->front().Started, 60);

  // Appended in place, never rewritten while small.
  struct stat After {};
  ASSERT_EQ(stat(m_Path.c_str(), &After), 0);
  EXPECT_EQ(After.st_ino, Before.st_ino);
  EXPECT_EQ(After.st_size, History.FileSize());
  // The first start names the Command, the later records give its number.
  const int64 NamedStart = 4 + 1 + 2 + 4 + 8, Start = 4 + 1 + 4 + 8, End = 4 + 1 + 4 + 29;
  EXPECT_EQ(History.FileSize(), 8 + NamedStart + 104 * Start + 105 * End);

  RunHistory Reloaded;
  Reloaded.Load(m_Path);
  EXPECT_EQ(Summary(Reloaded, "Tick"), Summary(History, "Tick"));
}

TEST_F(RunHistoryTest, RewritesTheFileCompactlyOnceItPassesTheBound) {
  RunHistory History;
  History.Load(m_Path);
  int Runs = 0;
  int64 Largest = 0;
  while (Runs < 200000 && History.FileSize() >= Largest) {
    Largest = History.FileSize();
    History.RunStarted("Tick", ++Runs, 0);
    History.RunEnded("Tick", Runs, Runs % 7, false, 1, 0);
  }
  EXPECT_GE(Largest, kHistoryCompactionMinimum);
  EXPECT_LT(History.FileSize(), 8 + 4 + 1 + 2 + 4 + 4 + 100 * 29 + 100);

  RunHistory Reloaded;
  Reloaded.Load(m_Path);
  EXPECT_EQ(Summary(Reloaded, "Tick"), Summary(History, "Tick"));
}

TEST_F(RunHistoryTest, SkipsADamagedTailWithOneNoteAndWritesTheFileAnewNextTime) {
  std::string Good;
  {
    RunHistory History;
    History.Load(m_Path);
    History.RunStarted("Backup", 100, 0);
    History.RunEnded("Backup", 160, 3, false, 42, 0);
    Good = FileBytes();
    History.RunStarted("Backup", 200, 0);
  }
  std::string WithLastStart = FileBytes();
  struct Damage {
    const char* What;
    std::string Bytes;
    const char* Kept;
    size_t GoodEnd;
  };
  const Damage Cases[] = {
      {"cut inside the last record", WithLastStart.substr(0, WithLastStart.size() - 3),
       "100-160:3", Good.size()},
      {"cut inside a length", Good + std::string("\x10\x00", 2), "100-160:3", Good.size()},
      {"an unknown kind", Good + std::string("\x01\x00\x00\x00Z", 5), "100-160:3", Good.size()},
      {"a length past the end", Good + std::string("\xff\xff\xff\x0f" "S", 5), "100-160:3",
       Good.size()},
      {"not a history at all", "QORVKalvane Settings", "none", 0},
      {"a number the file never gave", Good + Record('s', Field(1, 4) + Field(300, 8)),
       "100-160:3", Good.size()},
      {"the number of a deleted Command",
       Good + Record('D', Name("Backup")) + Record('s', Field(0, 4) + Field(300, 8)), "none",
       Good.size() + 4 + 1 + 2 + 6},
  };
  for (const Damage& Case : Cases) {
    SetFileBytes(Case.Bytes);
    RunHistory History;
    testing::internal::CaptureStderr();
    History.Load(m_Path);
    std::string Note = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Note, "The run history \"" + m_Path + "\" is damaged from byte " +
                        std::to_string(Case.GoodEnd) + " on; its last " +
                        std::to_string(Case.Bytes.size() - Case.GoodEnd) +
                        " bytes are skipped and the file is written anew.\n")
        << Case.What;
    EXPECT_EQ(Summary(History, "Backup"), Case.Kept) << Case.What;

    // The next change writes the whole file clean.
    History.RunStarted("Backup", 300, 0);
    RunHistory Reloaded;
    testing::internal::CaptureStderr();
    Reloaded.Load(m_Path);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << Case.What;
    EXPECT_EQ(Summary(Reloaded, "Backup"), Summary(History, "Backup")) << Case.What;
  }
}

// Each session appends records that give a Command by the number the file
// gave it, whether a name, an earlier number or a rewrite gave it; every
// reload reads what the session before had in memory.
TEST_F(RunHistoryTest, LaterSessionsAddToTheCommandsTheFileNumbered) {
  // Runs only by name, as in a file without numbered records.
  mkdir((m_Folder + "/QORVKalvane").c_str(), 0700);
  const std::string EndData = Field(100, 8) + Field(160, 8) + Field(0, 8) + Field(3, 4) + Field(0, 1);
  SetFileBytes(std::string("QKHIST01") + Record('S', Name("Alpha") + Field(100, 8)) +
               Record('E', Name("Alpha") + EndData) + Record('S', Name("Beta") + Field(200, 8)) +
               Record('S', Name("Gamma") + Field(300, 8)) +
               // Renamed, the Command keeps its number.
               Record('S', Name("Omega") + Field(800, 8)) + Record('N', Name("Omega") + Name("Zeta")) +
               Record('e', Field(3, 4) + Field(800, 8) + Field(810, 8) + Field(0, 8) + Field(5, 4) +
                               Field(0, 1)));
  const std::vector<std::function<void(RunHistory&)>> Sessions = {
      [](RunHistory& History) {
        History.RunEnded("Beta", 210, 1, false, 0, 0);
        History.Forget("Alpha");
        History.RunStarted("Alpha", 400, 0);
        History.Renamed("Gamma", "Delta");
        History.RunEnded("Delta", 310, 2, true, 0, 0);
      },
      [](RunHistory& History) {
        History.RunStarted("Delta", 500, 0);
        History.Renamed("Delta", "Beta");
        History.RunEnded("Alpha", 410, 4, false, 0, 0);
        History.RunStarted("Beta", 600, 0);
      },
      [](RunHistory& History) {
        // A damaged file is written anew at the first change, its numbers
        // given afresh.
        History.RunEnded("Beta", 610, 6, false, 0, 0);
        History.RunStarted("Alpha", 700, 0);
      },
  };
  const char* Expected[][3] = {
      {"400-0:0", "200-210:1", "300-310:2s"},
      {"400-410:4", "300-310:2s 500-0:0 600-0:0", "none"},
      {"400-410:4 700-0:0", "300-310:2s 500-0:0 600-610:6", "none"},
  };
  for (size_t Session = 0; Session < Sessions.size(); Session++) {
    if (Session == 2) SetFileBytes(FileBytes() + "Z");
    RunHistory History;
    testing::internal::CaptureStderr();
    History.Load(m_Path);
    EXPECT_EQ(testing::internal::GetCapturedStderr().empty(), Session != 2) << Session;
    Sessions[Session](History);
    RunHistory Reloaded;
    testing::internal::CaptureStderr();
    Reloaded.Load(m_Path);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << Session;
    for (const RunHistory* Seen : {&History, &Reloaded}) {
      EXPECT_EQ(Summary(*Seen, "Alpha"), Expected[Session][0]) << Session;
      EXPECT_EQ(Summary(*Seen, "Beta"), Expected[Session][1]) << Session;
      EXPECT_EQ(Summary(*Seen, "Delta"), Expected[Session][2]) << Session;
      EXPECT_EQ(Summary(*Seen, "Gamma"), "none") << Session;
      EXPECT_EQ(Summary(*Seen, "Zeta"), "800-810:5") << Session;
    }
  }
}

// A rewrite writes its lists in name order, but a file whose lists are not
// (or that lists a name twice) reads the same: the first list of a name
// counts, and a later one takes a number that names nothing.
TEST_F(RunHistoryTest, ReadsListsOutOfNameOrderAndTwiceListedNames) {
  mkdir((m_Folder + "/QORVKalvane").c_str(), 0700);
  auto Run = [](int64 Started, int64 Finished, int32 Exit) {
    return Field(uint64_t(Started), 8) + Field(uint64_t(Finished), 8) + Field(0, 8) +
           Field(uint32_t(Exit), 4) + Field(0, 1);
  };
  auto List = [&](const std::string& Name, const std::string& Runs, int Count) {
    return Record('R', RunHistoryTest::Name(Name) + Field(uint64_t(Count), 4) + Runs);
  };
  const std::string Lists = std::string("QKHIST01") + List("Beta", Run(100, 110, 1), 1) +
                            List("Alpha", Run(200, 0, 0), 1) + List("beta", Run(300, 310, 3), 1) +
                            List("Gamma", "", 0) + List("GAMMA", Run(400, 410, 4), 1);
  const std::string Appended = Record('e', Field(1, 4) + Run(200, 220, 2)) +
                               Record('s', Field(3, 4) + Field(500, 8));
  SetFileBytes(Lists + Appended);
  RunHistory History;
  testing::internal::CaptureStderr();
  History.Load(m_Path);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(Summary(History, "Alpha"), "200-220:2");
  EXPECT_EQ(Summary(History, "Beta"), "100-110:1");
  EXPECT_EQ(Summary(History, "Gamma"), "500-0:0");

  // The numbers of the second lists of a name are no Command's.
  for (uint32_t Unused : {2u, 4u}) {
    const std::string Bad = Record('s', Field(Unused, 4) + Field(600, 8));
    SetFileBytes(Lists + Appended + Bad);
    RunHistory Damaged;
    testing::internal::CaptureStderr();
    Damaged.Load(m_Path);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "is damaged from byte " + std::to_string(Lists.size() + Appended.size())),
              std::string::npos)
        << Unused;
    EXPECT_EQ(Summary(Damaged, "Gamma"), "500-0:0") << Unused;
  }
}

// Enough names to be compared in several slices: an entry is kept when
// any slice holds its name, spelt alike or in other letter case, and
// dropped before the first name, between names and after the last.
TEST_F(RunHistoryTest, KeepsOnlyTheNamedCommandsOfALargeHistory) {
  auto NameOf = [](int Index, bool Upper) {
    char Text[32];
    snprintf(Text, sizeof Text, Upper ? "NAME %05d" : "Name %05d", Index);
    return std::string(Text);
  };
  RunHistory History;
  History.Load(m_Path);
  const int Count = 6000;
  for (int Index = 0; Index < Count; Index++) History.RunStarted(NameOf(Index, false), 100, 0);
  // Every even name from 2 on, every tenth in capitals, and names the
  // history does not hold between them.
  std::vector<std::string> Kept;
  for (int Index = 2; Index < Count; Index += 2) {
    Kept.push_back(NameOf(Index, Index % 10 == 0));
    Kept.push_back(NameOf(Index, false) + "a");
  }
  History.KeepOnly(Kept.size(), [&Kept](size_t Index) { return Kept[Index].c_str(); });
  int Wrong = 0;
  for (int Index = 0; Index < Count; Index++) {
    const bool Expected = Index >= 2 && Index % 2 == 0;
    if ((History.Runs(NameOf(Index, false)) != nullptr) != Expected) Wrong++;
  }
  EXPECT_EQ(Wrong, 0);
  EXPECT_EQ(History.Runs(NameOf(2, false) + "a"), nullptr);
}

// A change that cannot be written while the folder cannot be made is not
// lost from the file: the first one that can writes the whole history.
TEST_F(RunHistoryTest, WritesTheWholeHistoryOnceTheFolderCanBeMade) {
  const std::string Blocker = m_Folder + "/QORVKalvane";
  std::ofstream(Blocker) << "not a folder";
  RunHistory History;
  testing::internal::CaptureStderr();
  History.Load(m_Path);
  History.RunStarted("Backup", 100, 0);
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(unlink(Blocker.c_str()), 0);
  History.RunEnded("Backup", 110, 1, false, 0, 0);
  History.RunStarted("Backup", 200, 0);

  RunHistory Reloaded;
  testing::internal::CaptureStderr();
  Reloaded.Load(m_Path);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(Summary(Reloaded, "Backup"), "100-110:1 200-0:0");
}

// A file that holds no record yet, cut before anything was written or
// written with no run, is an empty history, and the first run makes it a
// good file.
TEST_F(RunHistoryTest, ReadsAFileWithoutRecordsQuietlyAsNoRuns) {
  struct Start {
    const char* What;
    const char* Bytes;  // null: no file
  };
  const Start Cases[] = {{"no file", nullptr}, {"an empty file", ""}, {"the header only", "QKHIST01"}};
  for (const Start& Case : Cases) {
    std::system(("rm -rf '" + m_Folder + "/QORVKalvane'").c_str());
    if (Case.Bytes != nullptr) {
      mkdir((m_Folder + "/QORVKalvane").c_str(), 0700);
      SetFileBytes(Case.Bytes);
    }
    RunHistory History;
    testing::internal::CaptureStderr();
    History.Load(m_Path);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << Case.What;
    EXPECT_EQ(Summary(History, "Backup"), "none") << Case.What;
    History.RunStarted("Backup", 100, 0);

    RunHistory Reloaded;
    testing::internal::CaptureStderr();
    Reloaded.Load(m_Path);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << Case.What;
    EXPECT_EQ(Summary(Reloaded, "Backup"), "100-0:0") << Case.What;
  }
}

// A load leaves each Command's runs as they lie in the file until they are
// asked for; changes to runs not yet read, and the rewrite of a damaged
// file that holds them, give what reading them first would have.
TEST_F(RunHistoryTest, ChangesToRunsNotYetReadKeepThem) {
  {
    RunHistory History;
    History.Load(m_Path);
    History.RunStarted("Alpha", 100, 0);
    History.RunEnded("Alpha", 160, 3, false, 0, 0);
    History.RunStarted("Busy", 200, 0);
    History.RunStarted("Copy", 300, 0);
    History.RunEnded("Copy", 310, 1, false, 0, 0);
    History.RunStarted("Daily", 400, 0);
  }
  const std::string Written = FileBytes();
  for (bool Damaged : {false, true}) {
    SetFileBytes(Damaged ? Written + "Z" : Written);
    RunHistory History;
    testing::internal::CaptureStderr();
    History.Load(m_Path);
    EXPECT_EQ(testing::internal::GetCapturedStderr().empty(), !Damaged);
    // Damaged, the first change writes the file anew, every Command in it.
    History.Renamed("Copy", "Copy2");
    History.RunEnded("Busy", 250, 7, true, 0, 0);
    History.Renamed("Daily", "ALPHA");
    History.RunStarted("Copy2", 500, 0);
    for (int Pass = 0; Pass < 2; Pass++) {
      RunHistory Reloaded;
      if (Pass == 1) Reloaded.Load(m_Path);
      const RunHistory& Seen = Pass == 0 ? History : Reloaded;
      EXPECT_EQ(Summary(Seen, "Alpha"), "400-0:0") << Damaged << Pass;
      EXPECT_EQ(Summary(Seen, "Busy"), "200-250:7s") << Damaged << Pass;
      EXPECT_EQ(Summary(Seen, "Copy2"), "300-310:1 500-0:0") << Damaged << Pass;
      EXPECT_EQ(Summary(Seen, "Copy"), "none") << Damaged << Pass;
      EXPECT_EQ(Summary(Seen, "Daily"), "none") << Damaged << Pass;
    }
  }
}

}  // namespace
