// The kinds of Trigger a Command can have.
#pragma once

enum TriggerTypeEnum {
  TRG_CRON = 0,       // a valid cron time string
  TRG_NAMED_COMMAND,  // any other text: the name of the parent Command
  TRG_REBOOT,         // "@Launch", once per Command object
  TRG_MANUAL,         // empty: only when asked to run
  TRG_MAX
};

class CronBitset;

// What kind of Trigger the text is; a cron one leaves its parsed form in
// *CronBitsPntr.
TriggerTypeEnum ClassifyTrigger(const char* Trigger, CronBitset* CronBitsPntr);
