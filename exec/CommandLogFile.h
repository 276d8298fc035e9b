// Opening a Command's log file for a run.
#pragma once

class Command;

// Opens the Command's log file for appending, creating its directory
// (0750) and the file (0640) when missing. When the directory or the file
// cannot be used, a note goes into the in-memory log and the run goes on
// without file logging.
void OpenLogFileForRun(Command& RunningCommand);
