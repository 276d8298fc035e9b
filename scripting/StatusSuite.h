// The status suite: what a Command and the application tell about runs
// (status, history, live output, the next starts) and the long poll for
// changes. Its tables stand beside the four original ones.
#pragma once

#include "app/Message.h"
#include "app/PropertyInfo.h"

class Command;
class KalvaneApp;

extern const char* const g_StatusSuiteName;  // "suite/x-vnd.kalvane.status"

// Each table ends with an all-zero row; extra_data holds the row's
// StatusPropertyEnum value.
extern const property_info g_StatusCommandPropertyList[];  // 4 rows
extern const property_info g_StatusAppPropertyList[];      // 3 rows

enum StatusPropertyEnum {
  SP_STATUS = 1,
  SP_HISTORY,
  SP_OUTPUT,
  SP_RUN,
  SP_CHANGES,
  SP_NEXT_STARTS,
};

// Answer a request for a status suite property; false (nothing answered)
// when the request is not one.
bool CommandStatusRequestReceived(Command* CommandPntr, BMessage* MessagePntr);
bool AppStatusRequestReceived(KalvaneApp* AppPntr, BMessage* MessagePntr);

// The status message (what 'STAT') of one Command, at the time Now.
void MakeStatusMessage(const Command& Described, time_t Now, BMessage* StatusPntr);
