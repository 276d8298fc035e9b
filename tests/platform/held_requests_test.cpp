// Requests held for a later reply: released when ready or due, dropped
// when their client has gone.
#include "app/HeldRequests.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/Connection.h"

namespace {

// A reply address that records what reaches it, and can go away.
struct RecordingTarget : BReplyTarget {
  // An answer of -1 stands for a reply without that field, so a string such as "early:1" tells
  // both who was answered and with what.
  status_t DeliverReply(const BMessage& reply, bigtime_t) override {
    Replies->push_back(Name + ":" + std::to_string(reply.GetInt32("answer", -1)));
    return B_OK;
  }
  bool IsGone() const override { return Gone; }

  std::string Name;
  // Points at the fixture's list. The targets share it, so it also shows the order in which they
  // were answered.
  std::vector<std::string>* Replies = nullptr;
  // Set by a test once the request is held, and read when the next Release asks IsGone.
  bool Gone = false;
};

class HeldRequestsTest : public testing::Test {
 protected:
  // The request is ready once Happened reaches Waits. Tests keep the returned target only when
  // they want to change it later.
  std::shared_ptr<RecordingTarget> HoldOne(const std::string& Name, int32 Waits,
                                           bigtime_t Deadline) {
    auto Target = std::make_shared<RecordingTarget>();
    Target->Name = Name;
    Target->Replies = &m_Replies;
    auto Request = std::make_unique<BMessage>(B_GET_PROPERTY);
    Request->AddInt32("waits for", Waits);
    // The reply address has to be set before Hold, which takes the request over.
    Request->MarkDelivered(Target, true);
    m_Held.Hold(std::move(Request), Deadline);
    return Target;
  }
  void Release(bigtime_t Now, int32 Happened) {
    // Ready and due are told apart by the answer: "due" waits for 9, so at time 2000 it is
    // answered with 2, by its deadline alone.
    m_Held.Release(
        Now, [&](const BMessage& Request) { return Request.GetInt32("waits for", 0) <= Happened; },
        [&](const BMessage&, BMessage* Reply) { Reply->AddInt32("answer", Happened); });
  }

  HeldRequests m_Held;
  std::vector<std::string> m_Replies;
};

TEST_F(HeldRequestsTest, AnswersEachWhenReadyOrDueAndNoneBefore) {
  HoldOne("early", 1, 1000);
  HoldOne("late", 5, 3000);
  HoldOne("due", 9, 2000);
  EXPECT_EQ(m_Held.NextDeadline(), 1000);

  Release(500, 0);
  EXPECT_EQ(m_Replies, std::vector<std::string>{});
  Release(600, 1);
  EXPECT_EQ(m_Replies, std::vector<std::string>{"early:1"});
  // A deadline equal to the present time counts as reached, while "late" has neither 5 nor time
  // 3000 yet.
  Release(2000, 2);
  EXPECT_EQ(m_Replies, (std::vector<std::string>{"early:1", "due:2"}));
  EXPECT_EQ(m_Held.Count(), 1u);
  m_Held.ReleaseAll([](const BMessage&, BMessage* Reply) { Reply->AddInt32("answer", 7); });
  EXPECT_EQ(m_Replies, (std::vector<std::string>{"early:1", "due:2", "late:7"}));
  EXPECT_EQ(m_Held.NextDeadline(), B_INFINITE_TIMEOUT);
}

TEST_F(HeldRequestsTest, ForgetsARequestWhoseClientHasGoneWithoutAnswering) {
  auto Leaving = HoldOne("leaving", 1, 1000);
  HoldOne("staying", 1, 1000);
  Leaving->Gone = true;
  // Nothing is ready or due at 10, so the count falls from 2 to 1 only because of the client that
  // left.
  Release(10, 0);
  EXPECT_EQ(m_Held.Count(), 1u);
  Release(10, 1);
  EXPECT_EQ(m_Replies, std::vector<std::string>{"staying:1"});
}

TEST_F(HeldRequestsTest, WorthReleasingOnlyWhenTheStateMovedAClientWentOrADeadlineCame) {
  EXPECT_FALSE(m_Held.WorthReleasing(0, 1)) << "nothing held";
  HoldOne("held", 2, 1000);
  struct Case {
    bigtime_t Now;
    int64 Version;
    bool CloseAConnection;
    bool Worth;
  };
  // The rows run in order on one object: version 2 is news at 20 and already seen at 30.
  const Case Cases[] = {
      {10, 1, false, false},  // as last seen
      {20, 2, false, true},   // the state moved
      {30, 2, false, false},
      {40, 2, true, true},    // some client went away
      {50, 2, false, false},
      {1000, 2, false, true},  // the deadline came
  };
  for (const Case& Row : Cases) {
    // The connection gets a duplicate, so closing it leaves standard input open. It has nothing to
    // do with the held request, whose own target stays.
    if (Row.CloseAConnection) Connection(dup(0), nullptr).Close();
    EXPECT_EQ(m_Held.WorthReleasing(Row.Now, Row.Version), Row.Worth) << "at " << Row.Now;
  }
}

}  // namespace
