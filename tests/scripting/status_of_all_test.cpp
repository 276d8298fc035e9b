// "Status of all" answers from kept status messages: after every kind of
// change it must still read exactly as each Command's status made anew.

#include <functional>

#include "ScriptingTestSupport.h"
#include "scripting/StatusSuite.h"

namespace {

// Compares two ways to the same answer: m_StatusCache.AddAll, which may reuse kept messages, and
// MakeStatusMessage, which builds one from the Command. A difference means that a change did not
// reach the kept message.
class StatusOfAll : public ScriptingTest {
 protected:
  // The kept answer at Now, each status set against one made anew.
  void ExpectCurrent(time_t Now, const std::string& Label) {
    BMessage Reply(B_REPLY);
    m_App->m_StatusCache.AddAll(*m_App, Now, &Reply);
    // The reply holds one "result" message per Command in the order of m_CommandMap, so walking
    // the map and counting up pairs them.
    int32 Index = 0;
    for (const auto& [Name, CommandPntr] : m_App->m_CommandMap) {
      BMessage Kept, Fresh;
      ASSERT_EQ(Reply.FindMessage("result", Index++, &Kept), B_OK) << Label << ": " << Name;
      MakeStatusMessage(*CommandPntr, Now, &Fresh);
      EXPECT_EQ(Kept.ToString(), Fresh.ToString()) << Label << ": " << Name;
    }
    type_code Type = 0;
    // The loop would not notice surplus messages at the end of the reply, for instance of a
    // deleted Command; comparing the totals does.
    int32 Count = 0;
    Reply.GetInfo("result", &Type, &Count);
    EXPECT_EQ(Count, Index) << Label;
  }

  void SetTrigger(Command* CommandPntr, const char* Trigger) {
    CommandPntr->m_Trigger = Trigger;
    CommandPntr->ParseTriggerString();
  }
};

TEST_F(StatusOfAll, FollowsEveryChange) {
  // 1800000000 is 500000 * 3600, so the remainder is 0 and this is 1800043200. Cron's next start
  // is then at Noon + 1800, which the times of the steps below are set around.
  const time_t Noon = 1800000000 - 1800000000 % 3600 + 12 * 3600;  // on a whole hour
  Command* Cron = AddCommand("Cron");
  SetTrigger(Cron, "* * * * 30");
  Command* Follower = AddCommand("Follower");
  // Follower gets its trigger while no Leader exists yet; adding Leader afterwards is itself a
  // change that Follower's status may depend on.
  SetTrigger(Follower, "Leader");
  Command* Leader = AddCommand("Leader");
  ExpectCurrent(Noon, "first");

  struct Change {
    const char* Label;
    time_t Now;
    std::function<void()> Make;
  };
  // The steps build on each other and must stay in this order. Leader dangles after its deletion,
  // and Cron and Follower after DeleteAllCommands, so a step added later must not use them.
  const Change Changes[] = {
      {"the same again", Noon, [] {}},
      {"a minute later: the next start stays", Noon + 60, [] {}},
      {"in the start's minute", Noon + 30 * 60 + 5, [] {}},
      {"a run started",
       Noon + 30 * 60 + 6,
       [&] {
         m_App->RunStarted(*Cron);
         Cron->m_CommandState = CS_RUNNING;
       }},
      {"its process known later, unannounced", Noon + 30 * 60 + 6,
       [&] { Cron->m_ChildProcessID = 4242; }},
      {"the run ended",
       Noon + 30 * 60 + 7,
       [&] {
         Cron->m_ChildProcessID = -1;
         Cron->m_CommandState = CS_READY_TO_RUN;
         m_App->RunEnded(*Cron);
       }},
      {"the named Command deleted",
       Noon + 31 * 60,
       [&] {
         // Removal takes the Command out of the application but leaves the object to the caller,
         // hence the delete.
         m_App->InternalRemoveCommand(Leader);
         delete Leader;
       }},
      {"a Command renamed",
       Noon + 31 * 60,
       [&] {
         Send(Request(B_SET_PROPERTY, {{"Name"}, {"Command", "Cron"}}, "data", "Timed"));
       }},
      {"disabled without a new serial", Noon + 31 * 60, [&] { Follower->m_Disabled = true; }},
      {"a change announced: only the serial shows it", Noon + 31 * 60,
       [&] { Follower->ChangeHappened(false); }},
      {"all deleted, others added",
       Noon + 32 * 60,
       [&] {
         m_App->DeleteAllCommands();
         // The new Commands reuse names that were in use earlier in the test, so a message kept
         // under an old name would show up as a difference.
         AddCommand("Leader");
         SetTrigger(AddCommand("Follower"), "Leader");
         m_App->RunStarted(*AddCommand("Cron"));
       }},
  };
  for (const Change& Step : Changes) {
    Step.Make();
    ExpectCurrent(Step.Now, Step.Label);
  }
}

}  // namespace
