// Families of Commands run by the poll: Triggers firing through the
// application, chains after a parent's success, subsidiaries holding their
// ancestor back, partial runs and stops of a waiting family.
#include <signal.h>

#include "ExecFixture.h"

class CommandChainTest : public ExecFixture {
 protected:
  // Where Text first occurs in Log, or npos.
  static size_t At(const std::string& Log, const std::string& Text) { return Log.find(Text); }
};

// A start is due when the polled minute differs from that of the last start, where the daylight
// saving flag counts as part of the minute.
TEST_F(CommandChainTest, CronStartsOncePerMinuteAndAgainInTheRepeatedHour) {
  Command* Cron = Add("Cron", "true", "* * * * *");
  Ready();
  Pulse(s_Noon);
  EXPECT_EQ(m_StartRequests, std::vector<std::string>{"Cron"});
  ASSERT_TRUE(PulseUntilAllReady());

  // The run took the real local time as its start; polls in that minute
  // ask for nothing more.
  tm SameMinute = Cron->m_LastRunStartTime;
  tm NextMinute = SameMinute, RepeatedHour = SameMinute;
  // Minute 59 wraps to 0 without touching the hour, which is enough here: the minute differs, and
  // the Trigger matches any time.
  NextMinute.tm_min = (NextMinute.tm_min + 1) % 60;
  // Same hour and minute with the other flag, as when clocks are set back and an hour comes twice.
  RepeatedHour.tm_isdst = !RepeatedHour.tm_isdst;
  m_StartRequests.clear();
  for (int Poll = 0; Poll < 5; Poll++) Pulse(SameMinute);
  EXPECT_TRUE(m_StartRequests.empty());

  Pulse(NextMinute);
  EXPECT_EQ(m_StartRequests, std::vector<std::string>{"Cron"});
  ASSERT_TRUE(PulseUntilAllReady());
  m_StartRequests.clear();
  // The second run stored its own real start time, so the first one is put back. Now only the flag
  // differs from the polled time.
  Cron->m_LastRunStartTime = SameMinute;
  Pulse(RepeatedHour);
  EXPECT_EQ(m_StartRequests, std::vector<std::string>{"Cron"});
}

TEST_F(CommandChainTest, LaunchStartsOnceForEachCommandObject) {
  Add("Boot", "echo booted", "@Launch");
  Ready();
  for (int Poll = 0; Poll < 3; Poll++) Pulse(s_Noon);
  ASSERT_TRUE(PulseUntilAllReady());
  for (int Poll = 0; Poll < 10; Poll++) Pulse(s_Noon);
  EXPECT_EQ(m_StartRequests, std::vector<std::string>{"Boot"});

  // A new object with the same Trigger starts at its first poll.
  m_App->DeleteAllCommands();
  Add("Boot", "echo booted", "@Launch");
  Ready();
  Pulse(s_Noon);
  // The list was not cleared in between, so it holds the start of the old object and that of the
  // new one.
  EXPECT_EQ(m_StartRequests, (std::vector<std::string>{"Boot", "Boot"}));
}

TEST_F(CommandChainTest, ParentSuccessStartsChildrenAndWaitsForItsSubsidiary) {
  Command* Parent = Add("Parent", "echo parent");
  Command* Sub = Add("Sub", "echo sub; sleep 0.2; exit 3", "Parent", true);
  Command* Next = Add("Next", "echo next", "Parent");
  Ready();
  Parent->m_LogFileEnabled = true;
  Sub->m_LogFileEnabled = true;
  char ErrorText[2048];
  // Started directly and not by a request, so Parent does not show up in m_StartRequests.
  ASSERT_EQ(Parent->StartRun(ErrorText, sizeof(ErrorText)), B_OK) << ErrorText;

  ASSERT_TRUE(PulseUntilState(Sub, CS_RUNNING));
  EXPECT_EQ(Sub->m_LogFile, -1);  // a subsidiary writes into its ancestor's file
  EXPECT_EQ(Parent->m_CommandState, CS_WAIT_SUBSIDIARY);
  ASSERT_TRUE(PulseUntilAllReady());
  // Sub, polled after Parent in the same pulse, asks first.
  EXPECT_EQ(m_StartRequests, (std::vector<std::string>{"Sub", "Next"}));

  // The subsidiary's entries sit inside the parent's log, before its finish,
  // which reports the subsidiary's failure.
  const std::string Log = WithoutTimeStamps(Parent->m_LogAccumulated);
  EXPECT_EQ(Log, "\n" + std::string(80, '=') +
                     "\n\nCommand \"Parent\" started on <T>.\necho parent\nparent\n"
                     "\nSubcommand \"Sub\" started on <T>.\necho sub; sleep 0.2; exit 3\nsub\n"
                     "Subcommand \"Sub\" finished on <T>.\n"
                     "It provided an exit code of 3 (by convention zero means OK).\n"
                     "Command \"Parent\" finished on <T>.\n"
                     "It provided an exit code of 3 (by convention zero means OK).\n");
  EXPECT_EQ(Sub->m_LogAccumulated, "");
  EXPECT_EQ(ReadFile(m_App->GetSettingsDirectory() + "/Logs/Parent"),
            Parent->m_LogAccumulated);
  EXPECT_EQ(At(Next->m_LogAccumulated, "parent"), std::string::npos);
  EXPECT_NE(At(Next->m_LogAccumulated, "\nnext\n"), std::string::npos);
}

TEST_F(CommandChainTest, FailingParentStartsNoChildren) {
  Command* Parent = Add("Parent", "exit 1");
  Command* Sub = Add("Sub", "echo sub", "Parent", true);
  Add("Next", "echo next", "Parent");
  Ready();
  char ErrorText[2048];
  ASSERT_EQ(Parent->StartRun(ErrorText, sizeof(ErrorText)), B_OK) << ErrorText;
  ASSERT_TRUE(PulseUntilAllReady());
  // Extra polls give a wrongly fired Trigger the chance to show itself before the list is checked.
  for (int Poll = 0; Poll < 5; Poll++) Pulse(s_Noon);
  EXPECT_TRUE(m_StartRequests.empty());
  EXPECT_FALSE(Sub->m_TriggerNamedCommandHasFinished);
  // The space after the 1 keeps codes such as 127 from matching.
  EXPECT_NE(At(Parent->m_LogAccumulated, "It provided an exit code of 1 "), std::string::npos);
}

TEST_F(CommandChainTest, DisabledSubsidiarySkipsItsActionsButLetsItsChildrenRun) {
  Command* Parent = Add("Parent", "true");
  Command* Skipped = Add("Skipped", "echo never", "Parent", true);
  Command* Grandchild = Add("Grandchild", "echo grandchild", "Skipped", true);
  Ready();
  Skipped->m_Disabled = true;
  // The ancestor is the Command at the top of the family, not the direct parent Skipped. That is
  // why Grandchild's entries are looked for in Parent's log.
  ASSERT_EQ(Grandchild->m_CommandAncestor, Parent);
  char ErrorText[2048];
  ASSERT_EQ(Parent->StartRun(ErrorText, sizeof(ErrorText)), B_OK) << ErrorText;
  ASSERT_TRUE(PulseUntilAllReady());

  // Skipped is missing here because a disabled Command is passed over without a start request, yet
  // it still sets off its own child.
  EXPECT_EQ(m_StartRequests, std::vector<std::string>{"Grandchild"});
  const std::string Log = WithoutTimeStamps(Parent->m_LogAccumulated);
  size_t SkipAt = At(Log, "Subcommand \"Skipped\" is disabled, actions skipped on <T>.\n");
  size_t GrandchildAt = At(Log, "\nSubcommand \"Grandchild\" started on <T>.\n");
  size_t GrandchildEnd = At(Log, "Subcommand \"Grandchild\" finished on <T>.\n");
  size_t SkippedEnd = At(Log,
                         "Subcommand \"Skipped\" finished on <T>.\n"
                         "It provided an exit code of 0 (by convention zero means OK).\n");
  size_t ParentEnd = At(Log, "Command \"Parent\" finished on <T>.\n");
  // One check covers all five positions: npos is the largest size_t, so an entry that was not
  // found would break the chain of comparisons below, which ends at this one.
  ASSERT_NE(ParentEnd, std::string::npos) << Log;
  EXPECT_LT(SkipAt, GrandchildAt) << Log;
  EXPECT_LT(GrandchildAt, GrandchildEnd) << Log;
  EXPECT_LT(GrandchildEnd, SkippedEnd) << Log;
  EXPECT_LT(SkippedEnd, ParentEnd) << Log;
  EXPECT_EQ(At(Log, "never"), std::string::npos) << Log;
}

TEST_F(CommandChainTest, StoppingAWaitingCommandSignalsOnlyItsSubsidiaries) {
  Command* Parent = Add("Parent", "true");
  Command* Sub = Add("Sub", "sleep 30", "Parent", true);
  Ready();
  char ErrorText[2048];
  ASSERT_EQ(Parent->StartRun(ErrorText, sizeof(ErrorText)), B_OK) << ErrorText;
  ASSERT_TRUE(PulseUntilState(Sub, CS_RUNNING));
  ASSERT_EQ(Parent->m_CommandState, CS_WAIT_SUBSIDIARY);
  // Parent's own shell is gone, so there is no process of its own to signal and the stop has to
  // reach Sub.
  ASSERT_EQ(Parent->m_ChildProcessID, -1);

  EXPECT_EQ(Parent->StopRun(ErrorText, sizeof(ErrorText)), B_OK) << ErrorText;
  // The limit of 5 seconds is well below Sub's sleep of 30, so getting there in time shows that
  // the signal arrived.
  ASSERT_TRUE(PulseUntilAllReady(5));
  EXPECT_EQ(Sub->m_ChildProcessExitCode, 128 + SIGTERM);
  // Parent's own line "true" succeeded; it takes over the code of its stopped subsidiary, 128 + 15
  // = 143.
  EXPECT_EQ(Parent->m_ChildProcessExitCode, 128 + SIGTERM);
}
