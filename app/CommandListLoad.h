// The Commands of a settings file's "CommandList", each given as the bytes
// of its archive, one level down in the settings message.
#pragma once

#include <string_view>
#include <vector>

class KalvaneApp;

// Whether every archive reads as it does inside the whole message.
bool ArchivesReadable(const std::vector<std::string_view>& Archives);

// Every Command of the archives, rebuilt and registered in their order and
// ready to run; an entry that does not rebuild into a Command is dropped.
// The archives are rebuilt on several threads when there are many, and the
// outcome is a one-by-one load's, down to each object's serial and handler
// token. The archives must have been read through (ArchivesReadable).
// The relations are left to the RecalculateAncestry that must follow.
void LoadCommandList(KalvaneApp* AppPntr, const std::vector<std::string_view>& Archives);
