// Shared pieces of the application and record tests: the application
// fixture and Commands made in one line.
#pragma once

#include <gtest/gtest.h>

#include "model/Command.h"
#include "support/AppFixture.h"

// A Command with the given Trigger and Subsidiary flag.
inline Command* MakeCommand(const char* Name, const char* Trigger = "",
                            bool Subsidiary = false) {
  Command* CommandPntr = new Command(Name);
  CommandPntr->m_Trigger = Trigger;
  CommandPntr->m_Subsidiary = Subsidiary;
  CommandPntr->ParseTriggerString();
  return CommandPntr;
}
