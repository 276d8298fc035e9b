// The text form of Models: what it builds, that it gives back what it was
// made from, and how it refuses bad text.

#include <gtest/gtest.h>

#include <dirent.h>


#include "app/Application.h"
#include "app/BuiltInModels.h"
#include "app/Resources.h"
#include "support/Files.h"
#include "kalvanectl/ModelText.h"
#include "support/TypeConstants.h"

namespace {

// Turns the JSON text of Models into a BMessage model file and back, and checks each direction by
// exact comparison. Expected archives are built by hand or loaded from the built-in resource, and
// both sides are flattened, so a difference in field order or type fails as surely as a wrong
// value. The refusal tests work the other way: they need a failing status and an error that names
// the place or the Model. The pack's file list is gathered from the source tree at run time, and a
// folder that can't be opened gives an empty list, which the caller has to rule out.
std::vector<std::string> PackTexts() {
  std::vector<std::string> Paths;
  std::string Folder = std::string(KALVANE_SOURCE_DIR) + "/models";
  DIR* Directory = opendir(Folder.c_str());
  if (Directory == nullptr) return Paths;
  while (dirent* Entry = readdir(Directory)) {
    std::string Name = Entry->d_name;
    // The length test comes first because substr throws when its start lies past the end, and
    // Size() - 5 would wrap around for short names such as "." and "..". A file named just ".json"
    // is left out too.
    if (Name.size() > 5 && Name.substr(Name.size() - 5) == ".json") Paths.push_back(Folder + "/" + Name);
  }
  closedir(Directory);
  return Paths;
}

std::string Flattened(const BMessage& Message) {
  std::string Bytes;
  Message.Flatten(&Bytes);
  return Bytes;
}

TEST(ModelText, BuildsTheArchiveTheApplicationWrites) {
  const char* Text = R"({
  "Name": "Greet",
  "Version": "Sat Feb 15 12:00:00 2025",
  "Template": ["echo \"WhoAsSafe\"", "exit 0"],
  "Trigger": "@Launch",
  "LogFileEnabled": true,
  "UserData": {"Description": "Says hello.", "Choices": ["a", "b"]},
  "Fields": [{"Name": "Who", "Value": "you", "UserData": {"DisplayType": "String"}}],
  "Children": [{"Name": "Then", "Trigger": "Greet", "Subsidiary": true}]
})";
  BMessage ModelFile, Model, Entry, Field, Child;
  std::string Error;
  ASSERT_EQ(ModelFileFromText(Text, &ModelFile, &Error), B_OK) << Error;
  EXPECT_EQ(ModelFile.what, 0x514B4C56u);
  ASSERT_EQ(ModelFile.FindMessage("ModelList", 0, &Model), B_OK);

  // The order of the Add calls matters, since bytes are compared. It is the archive's own order
  // and not the text's: "Trigger" stands before "LogFileEnabled" in the text but comes after it
  // here.
  BMessage Expected(B_ARCHIVED_OBJECT);
  Expected.AddString("class", "Command");
  Expected.AddString("_name", "Greet");
  // One UserData entry is a message with a single "key" and a "result" for each value, so
  // "Choices" gives one entry with two results, not two entries.
  auto AddEntry = [](BMessage* Archive, const char* Key, std::vector<const char*> Values) {
    BMessage UserData(B_SIMPLE_DATA);
    UserData.AddString("key", Key);
    for (const char* Value : Values) UserData.AddString("result", Value);
    Archive->AddMessage("UserData", &UserData);
  };
  AddEntry(&Expected, "Description", {"Says hello."});
  AddEntry(&Expected, "Choices", {"a", "b"});
  // "Version" has no field of its own. It becomes an "Original Model" entry holding the Model's
  // name and the version, placed after the entries from "UserData" although the text gives it
  // earlier.
  AddEntry(&Expected, "Original Model", {"Greet", "Sat Feb 15 12:00:00 2025"});
  // The text doesn't mention "Disabled" or "Subsidiary" for this Model; a flag left out is still
  // written, as false.
  Expected.AddBool("Disabled", false);
  Expected.AddBool("LogFileEnabled", true);
  Expected.AddBool("Subsidiary", false);
  // The lines of a "Template" array are joined by a newline, with none after the last.
  Expected.AddString("Template", "echo \"WhoAsSafe\"\nexit 0");
  Expected.AddString("Trigger", "@Launch");
  BMessage ExpectedField(B_ARCHIVED_OBJECT);
  ExpectedField.AddString("class", "Field");
  ExpectedField.AddString("_name", "Who");
  AddEntry(&ExpectedField, "DisplayType", {"String"});
  ExpectedField.AddString("Value", "you");
  Expected.AddMessage("FieldList", &ExpectedField);
  // The child shows what a sparse Model gives: an absent "Template" is written as an empty string,
  // while absent "UserData", "Version" and "Fields" add nothing at all.
  BMessage ExpectedChild(B_ARCHIVED_OBJECT);
  ExpectedChild.AddString("class", "Command");
  ExpectedChild.AddString("_name", "Then");
  ExpectedChild.AddBool("Disabled", false);
  ExpectedChild.AddBool("LogFileEnabled", false);
  ExpectedChild.AddBool("Subsidiary", true);
  ExpectedChild.AddString("Template", "");
  ExpectedChild.AddString("Trigger", "Greet");
  Expected.AddMessage("ChildList", &ExpectedChild);
  EXPECT_EQ(Flattened(Model), Flattened(Expected)) << Model.ToString() << Expected.ToString();
}

// Text -> Model file -> text gives the text back, for every file of the pack.
TEST(ModelText, PackTextsComeBackUnchanged) {
  std::vector<std::string> Paths = PackTexts();
  // Without a lower bound, an empty list would let the loop below pass without checking anything.
  ASSERT_GE(Paths.size(), 10u);
  for (const std::string& Path : Paths) {
    SCOPED_TRACE(Path);
    std::string Text = ReadFile(Path), Error, Again;
    BMessage ModelFile;
    ASSERT_EQ(ModelFileFromText(Text, &ModelFile, &Error), B_OK) << Error;
    ASSERT_EQ(TextFromModelFile(ModelFile, &Again, &Error), B_OK) << Error;
    // The comparison covers white space as well, so a pack file has to be kept in exactly the
    // layout that TextFromModelFile prints.
    EXPECT_EQ(Again, Text);
  }
}

// The application's own Models, as text, build the very same bytes.
TEST(ModelText, BuiltInModelsPrintAsTextThatBuildsTheSameBytes) {
  ASSERT_TRUE(g_BuiltInModelsRegistered);
  size_t Size = 0;
  const void* Data = BApplication::AppResources()->LoadResource(B_MESSAGE_TYPE, "Models", &Size);
  BMessage Resource, Rebuilt;
  ASSERT_EQ(Resource.Unflatten(static_cast<const char*>(Data), Size), B_OK);
  std::string Text, Error;
  ASSERT_EQ(TextFromModelFile(Resource, &Text, &Error), B_OK) << Error;
  EXPECT_NE(Text.find("\"Version\": \"Sat Feb 17 17:20:21 2018\""), std::string::npos) << Text;
  ASSERT_EQ(ModelFileFromText(Text, &Rebuilt, &Error), B_OK) << Error;
  EXPECT_EQ(Flattened(Rebuilt), Flattened(Resource));
}

// What the text form cannot give back byte for byte is refused, not lost.
TEST(ModelText, ArchivesTheTextCannotHoldAreRefused) {
  BMessage ModelFile;
  std::string Error, Text;
  ASSERT_EQ(ModelFileFromText(R"({"Name": "M"})", &ModelFile, &Error), B_OK) << Error;
  BMessage Model;
  ModelFile.FindMessage("ModelList", 0, &Model);

  BMessage Marked = Model;  // the mark a loaded Model carries in memory only
  Marked.AddBool("builtin", true);
  // The value of this entry is an int32, where the entries made from text hold strings. Printing 3
  // as "3" would come back as another type.
  BMessage NumberEntry(B_SIMPLE_DATA);
  NumberEntry.AddString("key", "Count");
  NumberEntry.AddInt32("result", 3);
  BMessage Numbered = Model;
  Numbered.AddMessage("UserData", &NumberEntry);
  // Each archive has a single flaw on top of a Model that is otherwise accepted, and the error
  // must quote the Model's name.
  for (const BMessage& Archive : {Marked, Numbered}) {
    EXPECT_NE(TextFromArchive(Archive, &Text, &Error), B_OK) << Archive.ToString();
    EXPECT_NE(Error.find("\"M\""), std::string::npos) << Error;
  }
  // A model file with the right code but no Model in it is refused as well.
  EXPECT_NE(TextFromModelFile(BMessage(0x514B4C56), &Text, &Error), B_OK);
}

TEST(ModelText, BadTextGetsOneMessageWithItsLineAndColumn) {
  struct Case {
    const char* Text;
    const char* Expected;
  };
  const Case Cases[] = {
      {"{\n  \"Name\": \"A\",\n  \"Template\": tru\n}", "3:18: syntax error"},
      {"", "1:1: syntax error"},
      {"{\"Name\": \"A\",\n \"Fields\": [ {\"Value\": \"x\"} ]}", "2:14: a Field needs a \"Name\""},
      {"{\"Template\": \"x\"}", "1:1: a Model needs a \"Name\""},
      {"{\"Name\": \"A\",\n  \"Disabled\": \"yes\"}", "2:15: \"Disabled\" must be true or false"},
      {"{\"Name\": \"A\", \"Trigger\": 5}", "1:26: \"Trigger\" must be a string"},
      {"{\"Name\": \"A\", \"Template\": [\"a\", null]}", "1:33: \"Template\" must be a string or"},
      {"{\"Name\": \"A\", \"UserData\": {\"K\": true}}", "1:33: a UserData value must be"},
      {"{\"Name\": \"A\", \"Fields\": {}}", "1:25: \"Fields\" must be an array"},
      {"[\n  {\"Name\": \"A\"},\n  {\"Name\": \"a\"}\n]", "3:12: a second Model named \"a\""},
      {"{\"Name\": \"A\", \"Fields\": [{\"Name\": \"F\"}, {\"Name\": \"f\"}]}",
       "1:50: a second Field named \"f\""},
      {"{\"Name\": \"A\", \"Name\": \"B\"}", "1:15: a second \"Name\" in a Model"},
      {"{\"Name\": \"A\", \"UserData\": {\"Help\": \"x\", \"help\": \"y\"}}",
       "1:41: a second UserData key \"help\""},
      {"{\"Name\": \"A\", \"Version\": \"v\", \"UserData\": {\"Original Model\": [\"A\", \"w\"]}}",
       "1:44: \"Original Model\" is given by \"Version\" already"},
      {"{\n  \"Name\": \"A\",\n  \"Colour\": \"red\"\n}", "3:3: unknown key \"Colour\" in a Model"},
      {"{\"Name\": \"A\", \"Fields\": [{\"Name\": \"F\", \"Help\": \"x\"}]}",
       "1:40: unknown key \"Help\" in a Field"},
      {"[]", "1:1: expected a Model"},
      {"\"A\"", "1:1: expected a Model"},
  };
  for (const Case& Each : Cases) {
    SCOPED_TRACE(Each.Text);
    BMessage ModelFile;
    std::string Error;
    EXPECT_NE(ModelFileFromText(Each.Text, &ModelFile, &Error), B_OK);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test;
    // the rest of the message may change freely.
    EXPECT_EQ(Error.rfind(Each.Expected, 0), 0u) << Error;
    EXPECT_EQ(Error.find('\n'), std::string::npos) << Error;
    // Nothing half built is handed out, even when an earlier Model in the array was good, as in
    // the case with "A" and "a".
    EXPECT_TRUE(ModelFile.IsEmpty());
  }
}

}  // namespace
