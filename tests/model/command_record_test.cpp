// Commands and Fields as records: initial state, the Field map, change
// serials, sanitised names and stock paths.

#include <gtest/gtest.h>

#include "app/AppTestSupport.h"
#include "model/BaseChangeScriptable.h"

namespace {

// Checks Commands and Fields through their public members and methods, without running any command
// line. The counter below is shared by the tests that watch deletion: CountedField adds to it in
// its destructor, and it keeps its value from one test to the next, so such a test sets it to zero
// before the step it measures. Tests on AppFixture have an application in m_App, whose looper role
// and change serial they compare with.
int g_FieldsDestroyed = 0;

// A Command deletes its Fields through Field pointers, so the count rises only because the
// destructor is virtual.
struct CountedField : Field {
  using Field::Field;
  ~CountedField() override { g_FieldsDestroyed++; }
};

using CommandRecordTest = AppFixture;

TEST_F(CommandRecordTest, NewCommandStartsInEditingAndManual) {
  Command Fresh("Fresh");
  EXPECT_EQ(CS_EDITING, Fresh.m_CommandState);
  EXPECT_EQ(TRG_MANUAL, Fresh.m_TriggerType);
  EXPECT_EQ(-1, Fresh.m_ChildProcessID);
  EXPECT_EQ(-1, Fresh.m_PipeStdOutFromChild[0]);
  EXPECT_EQ(-1, Fresh.m_PipeStdOutFromChild[1]);
  EXPECT_EQ(-1, Fresh.m_CommandLineSerial);
  EXPECT_FALSE(Fresh.m_LogFileEnabled);
  EXPECT_EQ(0, Fresh.m_LastRunStartTime.tm_year);
}

// Each constructor draws exactly one number from the shared counter: if First is 10, the Field
// gets 11, the Command 12 and the last call 13.
TEST(SerialNumberTest, CounterHandsOutConsecutiveValuesToEveryKind) {
  int32 First = GetNextSerialNumber();
  Field FieldObject("F");
  Command CommandObject("C");
  EXPECT_EQ(First + 1, FieldObject.GetSerial());
  EXPECT_EQ(First + 2, CommandObject.GetSerial());
  EXPECT_EQ(First + 3, GetNextSerialNumber());
}

TEST_F(CommandRecordTest, FieldWithSameNameInOtherCaseReplacesAndDestroysTheOld) {
  Command Owner("Owner");
  g_FieldsDestroyed = 0;
  Field* OldPntr = new CountedField("Source");
  Owner.InternalAddField(OldPntr);
  Owner.InternalAddField(OldPntr);  // the same Field again: nothing happens
  EXPECT_EQ(0, g_FieldsDestroyed);
  EXPECT_EQ(&Owner, OldPntr->m_OwnerCommand);
  EXPECT_EQ(m_App.get(), OldPntr->Looper());

  // The names differ only in case, so they share one place in the map. The old Field is deleted by
  // the Command, and OldPntr must not be used after the next line.
  Field* NewPntr = new CountedField("SOURCE");
  Owner.InternalAddField(NewPntr);
  EXPECT_EQ(1, g_FieldsDestroyed);
  ASSERT_EQ(1u, Owner.m_FieldMap.size());
  EXPECT_EQ(NewPntr, Owner.m_FieldMap.begin()->second);
  EXPECT_TRUE(Owner.DoesNamedFieldExist("source"));
  EXPECT_FALSE(Owner.DoesNamedFieldExist("sources"));
}

TEST_F(CommandRecordTest, RemovingAFieldOnlyTakesOutThatVeryField) {
  Command Owner("Owner");
  Field* InMap = new Field("Name");
  Owner.InternalAddField(InMap);
  // The same name in another case, but another object: removal that compared names alone would
  // take out InMap here.
  Field Stranger("name");
  Owner.InternalRemoveField(&Stranger);
  EXPECT_EQ(1u, Owner.m_FieldMap.size());

  Owner.InternalRemoveField(InMap);
  EXPECT_TRUE(Owner.m_FieldMap.empty());
  EXPECT_EQ(nullptr, InMap->m_OwnerCommand);
  EXPECT_EQ(nullptr, InMap->Looper());
  // A removed Field has no owner any more, so the caller has to delete it.
  delete InMap;
}

TEST_F(CommandRecordTest, FieldChangeRenewsFieldCommandAncestorAndApplication) {
  Command Ancestor("Ancestor");
  Command Middle("Middle");
  Command Subsidiary("Sub");
  // The two links are set by hand to different Commands, so that the test can tell which one a
  // change follows.
  Subsidiary.m_CommandAncestor = &Ancestor;
  Subsidiary.m_CommandParent = &Middle;
  Field* Value = new Field("Value");
  Subsidiary.InternalAddField(Value);

  int32 Before[] = {Value->GetSerial(), Subsidiary.GetSerial(), Ancestor.GetSerial(),
                    m_App->m_ChangeSerial, Middle.GetSerial()};
  Value->ChangeHappened(true);
  EXPECT_GT(Value->GetSerial(), Before[0]);
  EXPECT_GT(Subsidiary.GetSerial(), Before[1]);
  EXPECT_GT(Ancestor.GetSerial(), Before[2]);
  EXPECT_GT(m_App->m_ChangeSerial, Before[3]);
  EXPECT_EQ(Middle.GetSerial(), Before[4]);  // a parent that is not the ancestor
  EXPECT_TRUE(g_SettingsNeedSaving);

  // The argument decides whether the settings count as unsaved: true set the flag above, false
  // must leave it clear.
  g_SettingsNeedSaving = false;
  Ancestor.ChangeHappened(false);
  EXPECT_FALSE(g_SettingsNeedSaving);
}

TEST_F(CommandRecordTest, DestroyingTakesSubsidiaryChildrenAndReportsOthers) {
  Command* Parent = new Command("Parent");
  Command* Sub = MakeCommand("Sub", "Parent", true);
  Command Plain("Plain");
  Sub->InternalAddField(new CountedField("F"));
  // Assigning the whole list makes sure that Sub is in it just once. Plain lives on the stack and
  // is not subsidiary, so the destructor may only report it, not delete it.
  Parent->m_CommandChildren = {Sub, &Plain};
  g_FieldsDestroyed = 0;
  ::testing::internal::CaptureStderr();
  delete Parent;
  // The error code appears twice, as the same 32 bits in hexadecimal and in signed decimal.
  EXPECT_EQ(
      "~Command: Internal fault, while deleting Command \"Parent\", found a non-subsidiary "
      "child \"Plain\", error code $80000003/-2147483645 (" +
          StatusText(B_BAD_INDEX) + ") has occurred.\n",
      ::testing::internal::GetCapturedStderr());
  EXPECT_EQ(1, g_FieldsDestroyed);  // the subsidiary went, with its Field
}

TEST(SanitisedNameTest, ReplacesFileNameTroubleCharacters) {
  struct Case {
    const char* Name;
    const char* Expected;
  } Cases[] = {
      {"a/b\"c$d!e'f", "a-b-c-d-e-f"}, {"...", "#..."},  {".hidden", ".hidden"},
      {"", "#"},                       {"Plain Name", "Plain Name"}, {"./", ".-"},
      // Both would act inside the double quotes of "KLVWorkDir" in a Template.
      {"a`id`b\\c", "a-id-b-c"},
  };
  // Each troublesome character becomes one hyphen. A name that is empty or made only of dots gets
  // "#" in front, but "./" turns into ".-", which is no longer only dots and stays without it.
  for (const Case& C : Cases) {
    Command Named(C.Name);
    std::string Output;
    Named.GetSanitisedName(Output);
    EXPECT_EQ(C.Expected, Output) << C.Name;
  }
}

TEST_F(CommandRecordTest, SubsidiaryUsesItsAncestorsNamesAndPaths) {
  Command Ancestor("Back/up");
  Command Subsidiary("Back/up.001");
  Subsidiary.m_CommandAncestor = &Ancestor;
  std::string Name, LogFile, TempDir, WorkDir;
  // The name comes back as it is, slash included, while the paths use the sanitised form. The
  // subsidiary's own ".001" shows up in none of them.
  Subsidiary.GetStockNamesAndPaths(&Name, &LogFile, &TempDir, &WorkDir);

  const std::string Settings = m_App->GetSettingsDirectory();
  EXPECT_EQ("Back/up", Name);
  EXPECT_EQ(Settings + "/Logs/Back-up", LogFile);
  EXPECT_EQ(Settings + "/Work/Back-up", WorkDir);
  EXPECT_EQ(std::string(getenv("TMPDIR")) + "/QORVKalvane/Back-up", TempDir);

  m_App->m_UserSpecifiedTemporaryDirectory = "/scratch";
  // Outputs that are not wanted may be null. The user's folder takes the place of TMPDIR, and the
  // rest of the path stays the same.
  Subsidiary.GetStockNamesAndPaths(nullptr, nullptr, &TempDir, nullptr);
  EXPECT_EQ("/scratch/QORVKalvane/Back-up", TempDir);
}

}  // namespace
