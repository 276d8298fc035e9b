// What the suite queries of the application, a Command and a Field list.

#include "ScriptingTestSupport.h"
#include "app/PropertyInfo.h"
#include "scripting/PropertyTables.h"

namespace {

using Suites = ScriptingTest;

// Collects the names until FindString fails, so a reply without "suites" gives an empty list,
// which the size checks in the test then catch.
std::vector<std::string> SuiteNames(const BMessage& Reply) {
  std::vector<std::string> Names;
  const char* NamePntr = nullptr;
  for (int32 Index = 0; Reply.FindString("suites", Index, &NamePntr) == B_OK; Index++)
    Names.push_back(NamePntr);
  return Names;
}

// The property names of the Index-th flattened table in "messages".
std::vector<std::string> TableRows(const BMessage& Reply, int32 Index) {
  const void* DataPntr = nullptr;
  ssize_t Size = 0;
  // EXPECT and not ASSERT, because the ASSERT macros return without a value and so can't be used
  // in a function that returns one.
  EXPECT_EQ(Reply.FindData("messages", B_PROPERTY_INFO_TYPE, Index, &DataPntr, &Size), B_OK);
  BPropertyInfo Info;
  EXPECT_EQ(Info.Unflatten(B_PROPERTY_INFO_TYPE, DataPntr, Size), B_OK);
  std::vector<std::string> Rows;
  for (int32 Row = 0; Row < Info.CountProperties(); Row++)
    Rows.push_back(Info.Properties()[Row].name);
  return Rows;
}

// The table has no stored length; a row with a null name ends it. This overload gives the expected
// rows for comparison with the unflattened ones.
std::vector<std::string> TableRows(const property_info* TablePntr) {
  std::vector<std::string> Rows;
  for (; TablePntr->name != nullptr; TablePntr++) Rows.push_back(TablePntr->name);
  return Rows;
}

TEST_F(Suites, EachObjectListsItsOwnSuiteThenItsParentClasses) {
  AddCommand("Backup", {"URL"});
  // Specifiers run from the innermost object outwards: the Field first, then the Command that
  // holds it.
  BMessage FieldSuites =
      Send(Request(B_GET_SUPPORTED_SUITES, {{"Field", "URL"}, {"Command", "Backup"}}));
  std::vector<std::string> Names = SuiteNames(FieldSuites);
  // Guards the indexing below. More suites may follow the three that are checked, so the size is a
  // lower bound.
  ASSERT_GE(Names.size(), 3u);
  EXPECT_EQ(Names[0], "suite/vnd.hollins.kalvane.field");
  EXPECT_EQ(Names[1], "suite/vnd.hollins.kalvane.userdata");
  EXPECT_EQ(Names[2], "suite/vnd.Be-handler");
  EXPECT_EQ(TableRows(FieldSuites, 0), TableRows(g_FieldScriptingPropertyList));
  EXPECT_EQ(TableRows(FieldSuites, 1), TableRows(g_UserDataScriptingPropertyList));

  BMessage CommandSuites = Send(Request(B_GET_SUPPORTED_SUITES, {{"Command", 0}}));
  Names = SuiteNames(CommandSuites);
  ASSERT_GE(Names.size(), 3u);
  EXPECT_EQ(Names[0], "suite/vnd.hollins.kalvane.command");
  EXPECT_EQ(Names[1], "suite/vnd.hollins.kalvane.userdata");
  EXPECT_EQ(Names[2], "suite/vnd.Be-handler");
  // Counts the rows of the Command's own table, so adding or removing an operation there means
  // changing this number.
  EXPECT_EQ(TableRows(CommandSuites, 0).size(), 28u);

  // Without a specifier the request is for the application itself.
  BMessage AppSuites = Send(BMessage(B_GET_SUPPORTED_SUITES));
  Names = SuiteNames(AppSuites);
  ASSERT_GE(Names.size(), 2u);
  EXPECT_EQ(Names[0], "suite/vnd.hollins.kalvane.application");
  // UserData belongs to Commands and Fields, so the application must not offer its suite, at
  // whatever place in the list.
  EXPECT_EQ(std::count(Names.begin(), Names.end(), "suite/vnd.hollins.kalvane.userdata"), 0);
  EXPECT_EQ(TableRows(AppSuites, 0), TableRows(g_AppScriptingPropertyList));
}

TEST(PropertyTables, MatchByNameAndSpecifierKindOnly) {
  // The function gets a table, a property name and a specifier kind, but no operation code, so a
  // match does not tell whether get or set is allowed. Letter case is ignored ("sErIaL" matches),
  // the kind must fit (Model by name but not by index), and a null name matches nothing.
  const struct {
    const property_info* Table;
    const char* Property;
    uint32 Kind;
    bool Matches;
  } Cases[] = {
      {g_AppScriptingPropertyList, "Serial", B_DIRECT_SPECIFIER, true},
      {g_AppScriptingPropertyList, "sErIaL", B_DIRECT_SPECIFIER, true},
      {g_AppScriptingPropertyList, "Serial", B_NAME_SPECIFIER, false},
      {g_AppScriptingPropertyList, "Model", B_NAME_SPECIFIER, true},
      {g_AppScriptingPropertyList, "Model", B_INDEX_SPECIFIER, false},
      {g_AppScriptingPropertyList, "Command", B_INDEX_SPECIFIER, true},
      {g_AppScriptingPropertyList, "Name", B_DIRECT_SPECIFIER, false},
      {g_CommandScriptingPropertyList, "Command", B_INDEX_SPECIFIER, true},
      {g_CommandScriptingPropertyList, "Run", B_DIRECT_SPECIFIER, true},
      {g_CommandScriptingPropertyList, "Field", B_REVERSE_INDEX_SPECIFIER, false},
      {g_FieldScriptingPropertyList, "Field", B_NAME_SPECIFIER, true},
      {g_FieldScriptingPropertyList, "UserData", B_NAME_SPECIFIER, false},
      {g_UserDataScriptingPropertyList, "UserData", B_DIRECT_SPECIFIER, true},
      {g_UserDataScriptingPropertyList, "UserData", B_RANGE_SPECIFIER, false},
      {g_UserDataScriptingPropertyList, nullptr, B_DIRECT_SPECIFIER, false},
  };
  for (const auto& Case : Cases)
    EXPECT_EQ(IsItOurScriptingCommand(Case.Table, Case.Property, Case.Kind), Case.Matches)
        << (Case.Property ? Case.Property : "(null)") << " " << Case.Kind;
}

// extra_data is used as an index into g_PropertyNames, so a row with the wrong number would be
// taken for another property. Wrapping the name in std::string makes EXPECT_EQ compare the text
// and not two pointers.
TEST(PropertyTables, EveryRowCarriesItsPropertyNumber) {
  for (const property_info* Table : {g_AppScriptingPropertyList, g_CommandScriptingPropertyList,
                                     g_FieldScriptingPropertyList, g_UserDataScriptingPropertyList})
    for (const property_info* Row = Table; Row->name != nullptr; Row++)
      EXPECT_EQ(g_PropertyNames[Row->extra_data], std::string(Row->name));
}

}  // namespace
