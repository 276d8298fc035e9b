// The status suite's properties, in the order the usage listing prints them.

#include "scripting/PropertyTables.h"

// In BeOS scripting a client knows a set of properties by such a "suite/" name, so changing it
// makes this a different suite to existing clients.
const char* const g_StatusSuiteName = "suite/x-vnd.kalvane.status";

// Each row pairs a property with the operations and specifiers it takes, its usage text and its
// PN_ number, which the dispatch switches on. The empty row at the end marks the end of the table,
// as is usual for property_info, and must stay last. The counts in History's text repeat
// kMostListed and kDefaultHistoryCount, so they must change together. Run has only its delete
// here, carried out by StopRunWithGrace.
const property_info g_StatusCommandPropertyList[] = {
    {"Status",
     {B_GET_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Get the status of this Command in one message: its name, state, flags, Trigger (as "
     "stored, its kind and how it is read), the next start of a cron Trigger in local time, "
     "the process id while running, the start and end of the current or last run, the last "
     "exit code, whether the last run was stopped, how many runs are recorded, and the serial.  "
     "For example: kalvanectl get Status of Command Backup",
     PN_STATUS,
     {},
     {},
     {}},
    {"History",
     {B_GET_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Get the last runs of this Command, newest first, one message each with its start, end, "
     "exit code, whether it was stopped and how many bytes it printed.  The optional \"count\" "
     "(1 to 100, 20 without one) says how many.  The history is kept across restarts.  "
     "For example: kalvanectl get History of Command Backup with count=5",
     PN_HISTORY,
     {},
     {},
     {}},
    {"Output",
     {B_GET_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Get the latest text of this Command's log without emptying it, from the byte offset in "
     "the optional \"from\" (the oldest text kept without one).  The reply says where the text "
     "starts (\"from\") and what to ask for next (\"next\"), so several clients can follow the "
     "same run.  At most 262144 bytes of each log are kept.  "
     "For example: kalvanectl get Output of Command Backup with from=0",
     PN_OUTPUT,
     {},
     {},
     {}},
    {"Run",
     {B_DELETE_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Stop the Command as the original delete of Run does, and with the \"grace\" number of "
     "seconds kill its process group if the run has not ended by then.  "
     "For example: kalvanectl delete Run of Command Backup with grace=10",
     PN_RUN,
     {},
     {},
     {}},
    {},
};

// Status has the same name and number as in the Command's table, but DispatchAppStatusProperty
// answers it for all Commands. The limits in the texts repeat constants: 30 seconds is
// kDefaultChangesTimeout, 300 is kLongestChangesTimeout, and 5 is kDefaultNextStartsCount. Changes
// without a "serial" doesn't wait and gives just the current serial, which is a way to get a first
// one; a timeout of 0 doesn't wait either. The empty last row ends this table too.
const property_info g_StatusAppPropertyList[] = {
    {"Status",
     {B_GET_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Get the status message of every Command, in registry order, and the application's "
     "serial, in one reply.  For example: kalvanectl get Status",
     PN_STATUS,
     {},
     {},
     {}},
    {"Changes",
     {B_GET_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Wait until the application's serial differs from the \"serial\" given, or until the "
     "\"timeout\" in microseconds has passed (30 seconds without one, at most 300 seconds), "
     "then get the current serial and the names of the Commands that changed since.  "
     "For example: kalvanectl get Changes with serial=1234",
     PN_CHANGES,
     {},
     {},
     {}},
    {"NextStarts",
     {B_GET_PROPERTY},
     {B_DIRECT_SPECIFIER},
     "Get how the Trigger in the \"data\" string is read and, for a time, its next starts in "
     "local time: \"count\" of them (1 to 100, 5 without one) after the time \"after\" "
     "(seconds since 1970, now without one).  "
     "For example: kalvanectl get NextStarts with data=\"Mon-Fri * * 23 30\"",
     PN_NEXT_STARTS,
     {},
     {},
     {}},
    {},
};
