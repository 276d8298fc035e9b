// The status suite: what a Command and the application tell about runs
// (status, history, live output, the next starts) and the long poll for
// changes. Its tables (in scripting/PropertyTables.h) stand beside the four
// original ones; its requests go through the same answering pipeline.
#pragma once

#include <ctime>

#include "app/Message.h"
#include "scripting/ScriptingRequest.h"
#include "scripting/StatusSuiteCache.h"

class Command;
class KalvaneApp;

// The operations of a Command's and of the application's status suite
// rows; a request for any other row keeps its unsupported-operation
// failure.
void DispatchCommandStatusProperty(Command* CommandPntr, ScriptingRequest& Request);
void DispatchAppStatusProperty(KalvaneApp* AppPntr, ScriptingRequest& Request);

// The delete of Run: the original stop, and with a "grace" the kill of the
// run's process groups once that many seconds have passed.
void StopRunWithGrace(Command* CommandPntr, ScriptingRequest& Request);

// The status message (what 'STAT') of one Command, at the time Now; the
// second form is given what the message shows beyond the Command.
void MakeStatusMessage(const Command& Described, time_t Now, BMessage* StatusPntr);
void MakeStatusMessage(const Command& Described, const StatusInputs& Inputs, time_t Now,
                       BMessage* StatusPntr);
