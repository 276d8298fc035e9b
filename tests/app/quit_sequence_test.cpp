// The pulse: the quit countdown with its replies and stop requests, and
// the once-a-minute settings save.

#include <gtest/gtest.h>

#include <vector>

#include "AppTestSupport.h"

namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// Collects the replies that come back to it.
struct ReplyCollector : BHandler {
  ReplyCollector() : BHandler("ReplyCollector") {}
  // Keeps a copy, so a test can still read the reply after the dispatch that delivered it is over.
  void MessageReceived(BMessage* MessagePntr) override { m_Replies.push_back(*MessagePntr); }
  std::vector<BMessage> m_Replies;
};

class QuitSequenceTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    // The countdown is a global that outlives the application object, so it is put back to -1, no
    // quit under way, both before and after each test.
    g_QuitCountdown = -1;
    m_App->AddHandler(&m_Collector);
  }
  void TearDown() override {
    // Comes before the base class's TearDown, while the application that holds the handler is
    // still there.
    m_App->RemoveHandler(&m_Collector);
    g_QuitCountdown = -1;
    AppFixture::TearDown();
  }
  // Posts a quit request whose reply comes to the collector, and hands it
  // to the application.
  void RequestQuit(bool WithShutdownFlag = false) {
    BMessage Request(B_QUIT_REQUESTED);
    if (WithShutdownFlag) Request.AddBool("_shutdown_", true);
    m_App->PostMessage(&Request, m_App.get(), &m_Collector);
    m_App->DispatchQueuedMessages();
  }
  // Replies travel through the message queue, so they reach the collector only with the dispatch
  // after the last pulse.
  void Pulses(int Count) {
    for (int i = 0; i < Count; i++) m_App->Pulse();
    m_App->DispatchQueuedMessages();
  }
  ReplyCollector m_Collector;
};

// Six pulses are needed in all: five print the numbers 5 to 1, and the sixth finds the countdown
// at 0, quits and sends the reply held back since the request.
TEST_F(QuitSequenceTest, CountsDownFivePulsesThenQuitsAndAnswers) {
  CaptureStderr();
  RequestQuit();
  Pulses(5);
  EXPECT_FALSE(m_App->QuitWasCalled());
  EXPECT_TRUE(m_Collector.m_Replies.empty());
  Pulses(1);
  EXPECT_EQ(
      "QORVKalvane shutdown sequence started.\n"
      "QORVKalvane quitting in 5.\nQORVKalvane quitting in 4.\nQORVKalvane quitting in 3.\n"
      "QORVKalvane quitting in 2.\nQORVKalvane quitting in 1.\nQORVKalvane quitting time.\n",
      GetCapturedStderr());
  EXPECT_TRUE(m_App->QuitWasCalled());
  ASSERT_EQ(1u, m_Collector.m_Replies.size());
  const BMessage& Reply = m_Collector.m_Replies[0];
  EXPECT_EQ(B_REPLY, Reply.what);
  EXPECT_TRUE(Reply.GetBool("result", false));
  EXPECT_EQ(m_App->Thread(), Reply.GetInt32("thread", -1));
  EXPECT_EQ(nullptr, m_App->m_QuitRequestedStashedMessage);
  EXPECT_EQ(0, g_QuitCountdown);
}

TEST_F(QuitSequenceTest, SecondRequestIsRefusedAtOnce) {
  CaptureStderr();
  RequestQuit();
  Pulses(2);
  RequestQuit(true);
  ASSERT_EQ(1u, m_Collector.m_Replies.size());
  // The default is the opposite of the expected value, so a reply without a "result" fails too.
  EXPECT_FALSE(m_Collector.m_Replies[0].GetBool("result", true));
  EXPECT_EQ(3, g_QuitCountdown);  // the first request's countdown goes on
  // Two pulses took the countdown from 5 to 3; three more bring it to 0 and the fourth quits, six
  // in all as for a single request.
  Pulses(4);
  GetCapturedStderr();
  ASSERT_EQ(2u, m_Collector.m_Replies.size());
  EXPECT_TRUE(m_Collector.m_Replies[1].GetBool("result", false));
}

// A Command that waits for its subsidiary counts as running and is stopped as well; one that is
// merely ready to run is not.
TEST_F(QuitSequenceTest, RunningCommandsAreSentAStopRequest) {
  Command* Busy = MakeCommand("Busy");
  Command* Idle = MakeCommand("Idle");
  Command* Waiting = MakeCommand("waiting");
  Busy->m_CommandState = CS_RUNNING;
  Idle->m_CommandState = CS_READY_TO_RUN;
  Waiting->m_CommandState = CS_WAIT_SUBSIDIARY;
  for (Command* C : {Busy, Idle, Waiting}) m_App->InternalAddCommand(C);

  CaptureStderr();
  BMessage Request(B_QUIT_REQUESTED);
  // Dispatched directly instead of through RequestQuit, which would also empty the queue; this way
  // the stop requests stay there to be examined.
  m_App->DispatchMessage(&Request, m_App.get());
  EXPECT_EQ(
      "QORVKalvane shutdown sequence started.\n"
      "Stopping running Command \"Busy\".\nStopping running Command \"waiting\".\n",
      GetCapturedStderr());
  ASSERT_EQ(2u, m_App->QueuedCount());
  for (size_t i = 0; i < 2; i++) {
    BMessage* Stop = m_App->QueuedMessage(i);
    EXPECT_EQ(B_DELETE_PROPERTY, Stop->what);
    int32 Index = -1, Form = 0;
    BMessage Specifier;
    const char* Property = nullptr;
    ASSERT_EQ(B_OK, Stop->GetCurrentSpecifier(&Index, &Specifier, &Form, &Property));
    EXPECT_STREQ("Command", Property);  // the last added is the current one
    EXPECT_EQ(static_cast<int32>(B_NAME_SPECIFIER), Form);
    EXPECT_STREQ(i == 0 ? "Busy" : "waiting", Specifier.GetString("name"));
  }
}

// Times are in microseconds, so a minute is 60000000, and 60000001 lies just beyond it.
TEST_F(QuitSequenceTest, PendingChangeIsSavedOnlyAfterAMinute) {
  g_SettingsNeedSaving = true;
  m_App->m_TimeSettingsWereLastSaved = system_time();
  m_App->Pulse();
  EXPECT_TRUE(g_SettingsNeedSaving);

  m_App->m_TimeSettingsWereLastSaved = system_time() - 60000001;
  CaptureStderr();
  m_App->Pulse();
  GetCapturedStderr();
  EXPECT_FALSE(g_SettingsNeedSaving);
  // The save must also renew the time, here to within the last second, so that the next one waits
  // a full minute again.
  EXPECT_GT(m_App->m_TimeSettingsWereLastSaved, system_time() - 1000000);
}

}  // namespace
