// The log of a Command: the in-memory text, capped, and the log file of
// the run in progress.
#include <unistd.h>

#include <cstring>

#include "app/KalvaneApp.h"
#include "model/Command.h"

static const int32 MAX_LOG_LENGTH = 2000000;

void Command::AppendLogText(const char* AddText, int32 AddLength) {
  // A negative length means a NUL-terminated text; output read from a
  // shell comes with its length and may start with any byte.
  if (AddText == nullptr || AddLength == 0 || (AddLength < 0 && AddText[0] == 0)) return;

  Command* OwnerPntr = this;
  if (IsSubsidiary() && m_CommandAncestor != nullptr) OwnerPntr = m_CommandAncestor;

  if (AddLength < 0) AddLength = static_cast<int32>(strlen(AddText));

  // The file gets everything; a failed or short write ends file logging
  // for the rest of the run, silently.
  if (OwnerPntr->m_LogFile != -1) {
    ssize_t Written = write(OwnerPntr->m_LogFile, AddText, AddLength);
    if (Written != AddLength) {
      close(OwnerPntr->m_LogFile);
      OwnerPntr->m_LogFile = -1;
    }
  }

  if (g_App != nullptr) g_App->LogReceived(*OwnerPntr, AddText, AddLength);

  // Memory keeps the earliest text up to the cap.
  std::string& Log = OwnerPntr->m_LogAccumulated;
  if (static_cast<int64>(Log.size()) + AddLength >= MAX_LOG_LENGTH)
    AddLength = MAX_LOG_LENGTH - static_cast<int32>(Log.size());
  if (AddLength > 0) Log.append(AddText, AddLength);

  OwnerPntr->ChangeHappened(false);
}
