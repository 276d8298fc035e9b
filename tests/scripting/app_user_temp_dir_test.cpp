// Reading and changing the user's temporary directory by scripting.

#include "ScriptingTestSupport.h"

namespace {

using UserTempDirScripting = ScriptingTest;

// Set, get and delete requests for "UserTempDir" are checked against the string the application
// stores and the serial of its last change. An empty stored string stands for the default
// directory, and deleting the property, setting it to nothing or setting it to a slash all lead
// there. A refused request must leave the stored value as it was, whether the value was bad or a
// Command was running.
TEST_F(UserTempDirScripting, StoresAbsolutePathsWithoutTrailingSlashes) {
  // Stored is the value expected after the case, so the order matters: the relative path is
  // refused and leaves "/boot/var/tmp" from the case before. Removing trailing slashes turns
  // "/boot/var/tmp///" into "/boot/var/tmp" and "/" into an empty string, which is the default.
  const struct {
    const char* Label;
    BMessage Message;
    ExpectedReply Expected;
    const char* Stored;
  } Cases[] = {
      {"trailing slashes go",
       Request(B_SET_PROPERTY, {{"UserTempDir"}}, "data", "/boot/var/tmp///"),
       {B_REPLY, B_OK, nullptr},
       "/boot/var/tmp"},
      {"a relative path",
       Request(B_SET_PROPERTY, {{"UserTempDir"}}, "data", "tmp"),
       {B_REPLY, B_BAD_VALUE,
        "The \"UserTempDir\" property needs to start with a slash \"/\" since it has to be an "
        "absolute path.  You specified \"tmp\""},
       "/boot/var/tmp"},
      {"a slash alone is the default",
       Request(B_SET_PROPERTY, {{"usertempdir"}}, "data", "/"),
       {B_REPLY, B_OK, nullptr},
       ""},
      {"set again",
       Request(B_SET_PROPERTY, {{"UserTempDir"}}, "data", "/var/tmp"),
       {B_REPLY, B_OK, nullptr},
       "/var/tmp"},
      {"the empty string",
       Request(B_SET_PROPERTY, {{"UserTempDir"}}, "data", ""),
       {B_REPLY, B_OK, nullptr},
       ""},
      {"no data",
       Request(B_SET_PROPERTY, {{"userTempDir"}}),
       {B_REPLY, B_NAME_NOT_FOUND,
        "Need to specify a \"data\" string value to set the \"userTempDir\" property."},
       ""},
      {"data of another type",
       [] {
         // The field is present but holds a number, which gives B_BAD_TYPE; a missing field gives
         // B_NAME_NOT_FOUND with the same wording.
         BMessage Message = Request(B_SET_PROPERTY, {{"UserTempDir"}});
         Message.AddInt32("data", 7);
         return Message;
       }(),
       {B_REPLY, B_BAD_TYPE,
        "Need to specify a \"data\" string value to set the \"UserTempDir\" property."},
       ""},
      {"set before deleting",
       Request(B_SET_PROPERTY, {{"UserTempDir"}}, "data", "/var/tmp"),
       {B_REPLY, B_OK, nullptr},
       "/var/tmp"},
      {"deleting gives the default",
       Request(B_DELETE_PROPERTY, {{"UserTempDir"}}),
       {B_REPLY, B_OK, nullptr},
       ""},
  };
  for (const auto& Case : Cases) {
    ExpectReply(Send(Case.Message), Case.Expected, Case.Label);
    EXPECT_EQ(m_App->m_UserSpecifiedTemporaryDirectory, Case.Stored) << Case.Label;
  }
}

TEST_F(UserTempDirScripting, GetRepliesTheDirectoryAndTheSerialOfItsLastChange) {
  ASSERT_EQ(Send(Request(B_SET_PROPERTY, {{"UserTempDir"}}, "data", "/var/tmp/")).what, B_REPLY);
  EXPECT_EQ(m_App->m_UserSpecifiedTemporaryDirectorySerial, m_App->m_ChangeSerial);
  EXPECT_TRUE(g_SettingsNeedSaving);
  // The serial is saved before the next change, because the reply must give the serial of the
  // directory's own change and not the application's newest.
  int32 SerialOfChange = m_App->m_ChangeSerial;
  m_App->ChangeHappened(false);  // a later, unrelated change
  BMessage Reply = Send(Request(B_GET_PROPERTY, {{"UserTempDir"}}));
  EXPECT_STREQ(Reply.GetString("result", "(none)"), "/var/tmp");
  EXPECT_EQ(Reply.GetInt32("serial", -2), SerialOfChange);
}

TEST_F(UserTempDirScripting, CannotChangeWhileACommandRunsOrWaits) {
  AddCommand("Idle");
  // This one waits and was added before the running Command, yet the refusals below name "Backup".
  AddCommand("Nightly", {}, CS_WAIT_SUBSIDIARY);
  AddCommand("Backup", {}, CS_RUNNING);
  // The value is assigned directly since a request would already be refused with B_BUSY.
  m_App->m_UserSpecifiedTemporaryDirectory = "/var/tmp";
  int32 SerialBefore = m_App->m_ChangeSerial;
  ExpectReply(Send(Request(B_SET_PROPERTY, {{"UserTempDir"}}, "data", "/tmp/k")),
              {B_REPLY, B_BUSY,
               "Can't change \"UserTempDir\" to \"/tmp/k\" while Command \"Backup\" is currently "
               "running, try again later"},
              "set while running");
  // Deleting counts as a change to the empty string, hence the empty quotes in the text.
  ExpectReply(Send(Request(B_DELETE_PROPERTY, {{"UserTempDir"}})),
              {B_REPLY, B_BUSY,
               "Can't change \"UserTempDir\" to \"\" while Command \"Backup\" is currently "
               "running, try again later"},
              "delete while running");
  EXPECT_EQ(m_App->m_UserSpecifiedTemporaryDirectory, "/var/tmp");
  EXPECT_EQ(m_App->m_ChangeSerial, SerialBefore);
}

}  // namespace
