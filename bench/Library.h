// A large library of Commands, shaped like a real one, for the benchmarks
// of loading, saving, relations, polling and idling.
#pragma once

#include <string>

class KalvaneApp;

// Fills the registry with Count ready Commands, in groups of six: a cron
// Trigger that never matches, a Command triggered by that one's name, a
// manual one, a second never-matching cron Command, its subsidiary child,
// and another manual one (so a third of the library is cron and a third is
// in subsidiary families). Each has three Fields with Values, and UserData
// on the Command and its Fields. The relations are recomputed once at the
// end; a Command whose Trigger does not parse as intended stops the program.
void MakeLibrary(KalvaneApp* AppPntr, int Count);

// The name of the Index-th non-subsidiary Command of MakeLibrary.
std::string LibraryCommandName(int Index);
// A Field every Command of the library has, and its Value.
inline constexpr const char* kLibraryFieldName = "Source";
