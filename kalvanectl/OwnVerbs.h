// kalvanectl's own verbs, for people: list, show, calendar, run, stop, log
// and history, built on the application's status suite.
#pragma once

#include "Parser.h"

// Runs the verb of the command line and gives the exit status: 0 when it
// did what was asked, 1 when the application refused or could not be
// reached, 2 for words the verb does not take.
int RunOwnVerb(const CommandLine& line);
