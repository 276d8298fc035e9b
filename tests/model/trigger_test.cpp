// Classifying Trigger strings.

#include <gtest/gtest.h>

#include "app/AppTestSupport.h"

namespace {

// Gives each string to a new Command, has it parsed and compares the Trigger type that results.
TEST(TriggerTest, ClassifiesEachKindOfTrigger) {
  // "@Launch" matches in any case but not after a space, and five fields are needed for a cron
  // Trigger.
  struct Case {
    const char* Trigger;
    TriggerTypeEnum Type;
  } Cases[] = {
      {"", TRG_MANUAL},
      {"@Launch", TRG_REBOOT},
      {"@LAUNCH", TRG_REBOOT},
      {" @Launch", TRG_NAMED_COMMAND},
      {"* * * * *", TRG_CRON},
      {"Mon-Fri * * 3 0,30", TRG_CRON},
      {"* * * 3", TRG_NAMED_COMMAND},  // four fields: a name
      {"Nightly Backup", TRG_NAMED_COMMAND},
  };
  for (const Case& C : Cases) {
    Command Subject("Subject");
    Subject.m_Trigger = C.Trigger;
    Subject.ParseTriggerString();
    EXPECT_EQ(C.Type, Subject.m_TriggerType) << '"' << C.Trigger << '"';
  }
}

}  // namespace
