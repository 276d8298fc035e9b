// Requests through kalvanectl and what it prints for them: replies, the
// error line and exit status 1 of failed specifiers, error replies of
// refused operations, names with spaces, a subsidiary family's run and
// rename, and stopping a run.

#include "E2ESteps.h"

namespace {

// Each test gets a fixture object of its own, and with it a new home and a new kalvane, so
// Commands made in one test don't show up in another. The failed assertion in SetUp keeps a test
// body from running without an application.
class Client : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_Session.Start()) << m_Session.Stderr(); }

  KalvaneSession m_Session;
};

// The first list builds two Commands and a Model and the second reads them back, so the expected
// replies depend on what the first one left. Field values and templates are set before "do Edit",
// which ends the edit mode that a new Command starts in.
TEST_F(Client, RequestsAndTheirPrintedReplies) {
  // A Command with a space in its name, made from a Model and filled in.
  RunSteps(m_Session, {
      {{"create", "Command", "with", "name=Night Job", "and", "model=Download File(s)"}},
      {{"set", "Value", "of", "Field", "URL", "of", "Command", "Night Job", "to",
        "https://example.com/a b?x=1&y=2"}},
      {{"set", "Value", "of", "Field", "DestDir", "of", "Command", "Night Job", "with",
        "data=/var/tmp"}},
      {{"set", "UserData", "DisplayType", "of", "Field", "URL", "of", "Command", "Night Job",
        "to", "URL"}},
      {{"set", "Trigger", "of", "Command", "Night Job", "to", "Mon-Fri * * 02 30"}},
      {{"do", "Edit", "of", "Command", "Night Job"}},
      {{"create", "Model", "with", "name=Night Job"}},
      {{"create", "Command", "with", "name=Plain"}},
      {{"set", "Template", "of", "Command", "Plain", "to", "wget --timeout=300 \"URL\""}},
      {{"do", "Edit", "of", "Command", "Plain"}},
      {{"set", "UserTempDir", "to", "/var/tmp///"}},
  });

  // The full text is kept here because it is used twice: as a piece to find in the table, and for
  // an exact comparison at the end, where nothing else may be printed.
  const std::string NoCommand =
      "Property \"Command\" sub-object specified by name \"Nope\" not found (error 0x80000007)\n";
  // Several rows hold a rule of their own. "night job" finds "Night Job", so names match without
  // regard to case. "1" is an index counted from 0 and gives the second Command, Plain; with two
  // Commands 42 is outside 0 to 1. The temporary directory set as /var/tmp/// reads back without
  // its trailing slashes. The refused operations expect exit status 0 together with an error text,
  // which RunSteps accepts because a step with an expected text skips its check for "error".
  std::vector<CtlStep> Table = {
      // Replies as the client prints them.
      {{"count", "Command"},
       "Reply BMessage(B_REPLY):\n   \"result\" (B_INT32_TYPE) : 2 (0x00000002)\n\n"},
      {{"get", "Name", "of", "Command", "night job"}, StringReply("Night Job")},
      {{"get", "Name", "of", "Command", "1"}, StringReply("Plain")},
      {{"get", "Value", "of", "Field", "URL", "of", "Command", "Night Job"},
       StringReply("https://example.com/a b?x=1&y=2")},
      {{"get", "Value", "of", "Field", "DestDir", "of", "Command", "Night Job"},
       StringReply("/var/tmp")},
      {{"get", "UserData", "DisplayType", "of", "Field", "URL", "of", "Command", "Night Job"},
       "\"result\" (B_STRING_TYPE) : \"URL\""},
      {{"get", "Trigger", "of", "Command", "Night Job"}, StringReply("Mon-Fri * * 02 30")},
      {{"get", "Template", "of", "Command", "Plain"}, StringReply("wget --timeout=300 \"URL\"")},
      {{"get", "Model"}, "\"result\" (B_STRING_TYPE) : \"Night Job\""},
      {{"get", "UserTempDir"}, "\"result\" (B_STRING_TYPE) : \"/var/tmp\""},
      {{"get", "Paths", "of", "Command", "Night Job"},
       "\"KLVWorkDir\" (B_STRING_TYPE) : \"" + m_Session.Home() +
           "/config/QORVKalvane/Work/Night Job\""},
      {{"getsuites"}, "\"suites\" (B_STRING_TYPE) : \"suite/vnd.hollins.kalvane.application\""},
      {{"getsuites", "of", "Command", "Night Job"},
       "Reply BMessage(B_REPLY):\n   \"suites\" (B_STRING_TYPE) : "
       "\"suite/vnd.hollins.kalvane.command\"\n"},
      {{"getsuites", "of", "Field", "URL", "of", "Command", "Night Job"},
       "\"suites\" (B_STRING_TYPE) : \"suite/vnd.hollins.kalvane.field\""},
      // Failed specifiers: one error line, exit status 1.
      {{"get", "Name", "of", "Command", "Nope"}, NoCommand, 1},
      {{"get", "Name", "of", "Command", "42"},
       "\"index\" field for property \"Command\" is 42, which is not between 0 and 1 "
       "(error 0x80000003)\n",
       1},
      {{"get", "Bogus", "of", "Command", "Plain"},
       "Didn't understand the specifier(s) (error 0x80002008)\n", 1},
      {{"get", "Value", "of", "Field", "Nope", "of", "Command", "Plain"},
       "Property \"Field\" sub-object specified by name \"Nope\" not found inside Command named "
       "\"Plain\" (error 0x80000007)\n",
       1},
      {{"bogus"}, "unknown verb \"bogus\"", 1},
      // Refused operations: an error reply, exit status 0 as hey gives.
      {{"create", "Command", "with", "name=night JOB"},
       "   \"error\" (B_INT32_TYPE) : -2147483640 (0x80000008)\n   \"message\" (B_STRING_TYPE) : "
       "\"Can't create a Command named \"night JOB\" because it already exists\"\n"},
      {{"set", "Disable", "of", "Command", "Plain", "to", "maybe"},
       "Need to specify a \"data\" boolean value to set the \"Disable\" property."},
      {{"do", "Edit", "of", "Command", "Plain"},
       "Can't finish editing of Command named \"Plain\" because it is Ready to Run instead of "
       "Editing"},
  };
  RunSteps(m_Session, Table);
  // The error line goes to standard output, as hey's does.
  EXPECT_EQ(m_Session.Ctl({"get", "Name", "of", "Command", "Nope"}).Output, NoCommand);
}

// Refusals are tested first, then the unchanged state, then the same kind of request inside edit
// mode, and at last a cancelled edit.
TEST_F(Client, FieldOperationsOutsideEditModeAreRefused) {
  // The value is set while the new Command is still being edited; "do Edit" then closes edit mode,
  // which the refusals below rely on.
  RunSteps(m_Session, {
      {{"create", "Command", "with", "name=Fetch", "and", "model=Download File(s)"}},
      {{"set", "Value", "of", "Field", "URL", "of", "Command", "Fetch", "to", "http://a/b"}},
      {{"do", "Edit", "of", "Command", "Fetch"}},
  });
  // The four refusals share this ending, so each row spells out just the operation that was turned
  // down.
  const std::string NotEditing = "because the related Command named \"Fetch\" isn't in edit mode";
  RunSteps(m_Session, {
      {{"set", "Value", "of", "Field", "URL", "of", "Command", "Fetch", "to", "http://c/d"},
       "Can't change Value of Field named \"URL\" to \"http://c/d\" " + NotEditing},
      {{"set", "Name", "of", "Field", "URL", "of", "Command", "Fetch", "to", "Link"},
       "Can't change name of Field named \"URL\" to \"Link\" " + NotEditing},
      {{"PCRT", "Field", "of", "Command", "Fetch", "with", "name=Extra"},
       "Can't create a Field named \"Extra\" " + NotEditing},
      {{"delete", "Field", "URL", "of", "Command", "Fetch"},
       "Can't delete Field named \"URL\" " + NotEditing},
      // Nothing changed; while editing the same requests work.
      {{"count", "Field", "of", "Command", "Fetch"}, "(B_INT32_TYPE) : 2 (0x00000002)"},
      {{"get", "Value", "of", "Field", "URL", "of", "Command", "Fetch"}, StringReply("http://a/b")},
      {{"PCRT", "Edit", "of", "Command", "Fetch"}},
      {{"set", "Name", "of", "Field", "URL", "of", "Command", "Fetch", "to", "Link"}},
      {{"get", "Name", "of", "Field", "link", "of", "Command", "Fetch"}, StringReply("Link")},
      {{"delete", "Edit", "of", "Command", "Fetch"}},  // cancelled: back to URL
      {{"get", "Value", "of", "Field", "URL", "of", "Command", "Fetch"}, StringReply("http://a/b")},
  });
}

// Kid is triggered by Clan and marked as its subsidiary, so one run of Clan also runs Kid. Kid
// sleeps for a second, which gives Clan's own "echo parent" time to end first: a finish line for
// Clan written too early would then come before Kid's output and break the order checked below.
TEST_F(Client, SubsidiaryFamilyFinishesInOrderAndFollowsItsAncestorsName) {
  // The log file is switched on for Clan alone, since the lines of both Commands are expected in
  // that one file.
  RunSteps(m_Session, {
      {{"create", "Command", "with", "name=Clan"}},
      {{"set", "Template", "of", "Command", "Clan", "to", "echo parent"}},
      {{"set", "LogFileEnable", "of", "Command", "Clan", "to", "true"}},
      {{"create", "Command", "with", "name=Kid"}},
      {{"set", "Template", "of", "Command", "Kid", "to", "sleep 1; echo kid"}},
      {{"set", "Trigger", "of", "Command", "Kid", "to", "Clan"}},
      {{"set", "Subsidiary", "of", "Command", "Kid", "to", "true"}},
      {{"do", "Edit", "of", "Command", "Clan"}},  // the family leaves edit mode together
      {{"get", "Edit", "of", "Command", "Kid"}, "(B_BOOL_TYPE) : FALSE"},
      {{"do", "Run", "of", "Command", "Clan"}},
  });
  // The log is read once the run is over, as an earlier look could miss the closing lines. Going
  // on without that would just add misleading failures.
  ASSERT_TRUE(WaitUntilIdle(m_Session, "Clan"));

  // The subsidiary's run goes into its ancestor's log, inside the
  // ancestor's run.
  std::string Log = ReadFile(m_Session.Home() + "/config/QORVKalvane/Logs/Clan");
  // The line ends around "parent" and "kid" ask for a line holding nothing else. The piece after
  // such a line has no leading line end, because the match before it has already used that one up.
  std::vector<std::string> InOrder = {
      "Command \"Clan\" started on ", "\nparent\n", "Subcommand \"Kid\" started on ", "\nkid\n",
      "Subcommand \"Kid\" finished on ", "Command \"Clan\" finished on "};
  size_t At = 0;
  for (const std::string& Piece : InOrder) {
    size_t Found = Log.find(Piece, At);
    EXPECT_NE(Found, std::string::npos) << "missing in order: " << Piece << "\n" << Log;
    // The search goes on behind the piece just found, which is what enforces the order. A missing
    // piece leaves At where it was, so the remaining ones are still looked for and reported by
    // themselves.
    if (Found != std::string::npos) At = Found + Piece.size();
  }

  // Renaming the ancestor renames the family after it.
  RunSteps(m_Session, {
      {{"PCRT", "Edit", "of", "Command", "Clan"}},
      {{"set", "Name", "of", "Command", "Clan", "to", "Big Clan"}},
      {{"get", "Children", "of", "Command", "Big Clan"},
       "\"result\" (B_STRING_TYPE) : \"Big Clan.001\""},
      {{"get", "Trigger", "of", "Command", "Big Clan.001"}, StringReply("Big Clan")},
      {{"get", "Paths", "of", "Command", "Big Clan.001"},
       "\"KLVName\" (B_STRING_TYPE) : \"Big Clan\""},
      {{"do", "Edit", "of", "Command", "Big Clan"}},
      {{"count", "Command"}, "(B_INT32_TYPE) : 2 (0x00000002)"},
  });
}

// The sleep of 60 seconds is far longer than the waits below, so a Command that becomes idle in
// time was stopped and did not just run out.
TEST_F(Client, DeletingRunStopsARunningCommand) {
  // The second "do Run" is a refused operation: it has exit status 0 and is recognised by the
  // "error" field in its reply.
  RunSteps(m_Session, {
      {{"create", "Command", "with", "name=Long Wait"}},
      {{"set", "Template", "of", "Command", "Long Wait", "to", "echo waiting; sleep 60"}},
      {{"do", "Edit", "of", "Command", "Long Wait"}},
      {{"do", "Run", "of", "Command", "Long Wait"}},
      {{"get", "Run", "of", "Command", "Long Wait"}, "\"result\" (B_BOOL_TYPE) : TRUE"},
      {{"do", "Run", "of", "Command", "Long Wait"}, "\"error\""},  // already running
      {{"delete", "Run", "of", "Command", "Long Wait"}},
  });
  // This doesn't end the test on failure, so the log is still collected and printed with the
  // checks below.
  EXPECT_TRUE(WaitUntilIdle(m_Session, "Long Wait", 10));
  // Waiting for this closing text, and not for the first output, makes sure that the report of the
  // exit code has had its chance to arrive.
  std::string Log = CollectLog(m_Session, "Long Wait", "by convention zero means OK", 10);
  // Output written before the stop must still be in the log.
  EXPECT_NE(Log.find("waiting\n"), std::string::npos) << Log;
  // 143 is 128 + 15, the shell convention for a program ended by signal 15, SIGTERM. A run stopped
  // with SIGKILL would give 137 by the same rule and fail here.
  EXPECT_NE(Log.find("It provided an exit code of 143"), std::string::npos) << Log;
}

}  // namespace
