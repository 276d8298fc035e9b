// A Field's name with suffix words in a command line: each occurrence is
// replaced by the Field's Value, transformed by the suffixes written.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/Field.h"

namespace {

struct Case {
  const char* m_Line;
  const char* m_Expected;
};

std::string Expanded(Field& TheField, const char* Line) {
  std::string CommandLine = Line;
  TheField.ExpandMagicWords(CommandLine);
  return CommandLine;
}

void ExpectAll(Field& TheField, const std::vector<Case>& Cases) {
  for (const Case& C : Cases)
    EXPECT_EQ(Expanded(TheField, C.m_Line), C.m_Expected) << "line: " << C.m_Line;
}

TEST(FieldMagicWords, SuffixesOnAnFtpURL) {
  Field URL("URL");
  URL.m_Value = "ftp://SERVER/pub/sub/notes.txt";
  ExpectAll(URL, {
      {"URL", "ftp://SERVER/pub/sub/notes.txt"},
      {"URLAsDir", "ftp://SERVER/pub/sub/"},
      {"URLAsName", "notes.txt"},
      {"URLAsNameAsDir", ""},  // the directory first, then the name of ".../"
      {"URLAsDirAsName", ""},
      {"URLAsNCFTP", "-u \"\" -p \"\" \"SERVER\" \"pub/sub\""},
      {"URLs", "ftp://SERVER/pub/sub/notes.txts"},  // no suffix matched
      {"url", "url"},                                // letter case differs
      {"a URLAsDir b URLAsName c", "a ftp://SERVER/pub/sub/ b notes.txt c"},
      {"URLAsNCFTPAsSafe", "-u \\\"\\\" -p \\\"\\\" \\\"SERVER\\\" \\\"pub/sub\\\""},
      {"URLAsDirAsDir", "ftp://SERVER/pub/sub/"},  // a suffix twice counts once
      {"cp \"URLAsNameAsSafe\" $HOME", "cp \"notes.txt\" $HOME"},
  });
}

TEST(FieldMagicWords, WrittenOrderOfSuffixesDoesNotMatter) {
  Field Path("Path");
  Path.m_Value = "/home/me/$pay \"day\"/`x`\\y.txt";
  EXPECT_EQ(Expanded(Path, "PathAsSafeAsName"), "\\`x\\`\\\\y.txt");  // AsName cut first
  EXPECT_EQ(Expanded(Path, "PathAsSafeAsName"), Expanded(Path, "PathAsNameAsSafe"));
  EXPECT_EQ(Expanded(Path, "PathAsDirAsSafe"), "/home/me/\\$pay \\\"day\\\"/");
}

TEST(FieldMagicWords, ValueWithoutSlash) {
  Field Name("Name");
  Name.m_Value = "plain";
  ExpectAll(Name, {{"[NameAsDir]", "[]"}, {"[NameAsName]", "[plain]"}});
}

TEST(FieldMagicWords, NCFTPArgumentsAreEscaped) {
  Field Site("Site");
  Site.m_Value = "ftp://me:p$w%22d@SERVER:2121/pub/up/file.txt";
  EXPECT_EQ(Expanded(Site, "ncftpput SiteAsNCFTP x"),
            "ncftpput -u \"me\" -p \"p\\$w\\\"d\" \"SERVER\" \"pub/up\" x");
}

TEST(FieldMagicWords, UserDataSuffix) {
  Field F("F");
  F.m_Value = "the value";
  F.UserDataAddString("Some Key", "/from/user data");
  ExpectAll(F, {
      {"FAsUserData(Some Key)", "/from/user data"},
      {"FAsUserData(SOME KEY)", "/from/user data"},  // keys ignore letter case
      {"<FAsUserData(Absent)>", "<>"},
      {"FAsUserData(Some Key)AsName", "user data"},
      {"FAsNameAsUserData(Some Key)", "user data"},  // UserData is taken first
      {"FAsUserData(Absent)AsUserData(Some Key)", "/from/user data"},  // later key wins
      {"FAsUserData(Some Key)AsDir F", "/from/ the value"},
      // No ")": the key is empty and the rest of the line stays.
      {"echo FAsUserData(Some Key rest", "echo Some Key rest"},
      // The key runs to the next ")" anywhere further on.
      {"FAsUserData(Some Key) (x)", "/from/user data (x)"},
  });
}

TEST(FieldMagicWords, UserDataThatIsNotAStringGivesEmpty) {
  Field F("F");
  F.m_Value = "v";
  BMessage Value;
  Value.AddInt32("result", 7);
  ASSERT_EQ(F.UserDataSet("Number", &Value), B_OK);
  EXPECT_EQ(Expanded(F, "[FAsUserData(Number)]"), "[]");
}

TEST(FieldMagicWords, ValueContainingTheNameStopsAfter200Passes) {
  Field X("X");
  X.m_Value = "aXb";
  EXPECT_EQ(Expanded(X, "X"), std::string(200, 'a') + "X" + std::string(200, 'b'));
}

TEST(FieldMagicWords, NameIsFoundInsideLongerWords) {
  Field Dir("Dir");
  Dir.m_Value = "/tmp";
  EXPECT_EQ(Expanded(Dir, "DirAsName DirAsDir Directory"), "tmp / /tmpectory");
}

TEST(FieldMagicWords, EmptyNameMatchesNothing) {
  Field Nameless("");
  Nameless.m_Value = "v";
  EXPECT_EQ(Expanded(Nameless, "echo x"), "echo x");
}

// The date offset pins the day, so the expected text is fixed.
class DatedSuffixes : public ::testing::Test {
 protected:
  void SetUp() override { m_File.UserDataAddString("dateoffset", "2018-02-17 12:00 1 day ago"); }
  Field m_File{"File"};
};

TEST_F(DatedSuffixes, DatedString) {
  const std::vector<std::pair<const char*, const char*>> Cases = {
      {"+Sermon%Y-%m%d.mp3", "Sermon2018-0216.mp3"},
      {"Sermon%Y.mp3", "Sermon%Y.mp3"},  // no "+": left alone
      {"+", "+"},                        // date printed nothing: left alone
      {"+\"$HOME\" %Y", "\"$HOME\" 2018"},  // reaches date unchanged
  };
  for (const auto& [Value, Expected] : Cases) {
    m_File.m_Value = Value;
    EXPECT_EQ(Expanded(m_File, "FileAsDatedString"), Expected) << "value: " << Value;
  }
}

TEST_F(DatedSuffixes, DatedURL) {
  const std::vector<std::pair<const char*, const char*>> Cases = {
      {"http://SERVER/audio/%2BSermon%Y-%m%d.mp3", "http://SERVER/audio/Sermon2018-0216.mp3"},
      {"http://SERVER/%2B%Y/%m/x.txt", "http://SERVER/2018/02/x.txt"},
      {"http://SERVER/%2B%Y/%2B%m.txt", "http://SERVER/2018/02.txt"},
      // A plain "+" decodes to a space: nothing dated, the Value stays as written.
      {"http://SERVER:80/audio/+Sermon%Y.mp3", "http://SERVER:80/audio/+Sermon%Y.mp3"},
      {"ftp://SERVER/pub/notes.txt", "ftp://SERVER/pub/notes.txt"},
  };
  for (const auto& [Value, Expected] : Cases) {
    m_File.m_Value = Value;
    EXPECT_EQ(Expanded(m_File, "FileAsDatedURL"), Expected) << "value: " << Value;
  }
}

TEST_F(DatedSuffixes, DatedStringDoesNotDecodeButDatedURLDoes) {
  m_File.m_Value = "+%Y";
  EXPECT_EQ(Expanded(m_File, "FileAsDatedURL"), "+%Y");  // "+" is a space in a URL
  m_File.m_Value = "%2B%Y";
  EXPECT_EQ(Expanded(m_File, "FileAsDatedString"), "%2B%Y");
}

}  // namespace
