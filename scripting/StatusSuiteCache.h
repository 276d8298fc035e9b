// The status messages of "Status of all", kept flattened between requests:
// a library of thousands of Commands is answered by copying bytes, and only
// the Commands whose status changed are described anew.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "app/Message.h"
#include "exec/RunHistory.h"
#include "model/Command.h"

class KalvaneApp;

// What a status message shows of a Command's runs.
struct RunSummary {
  int32 Count = 0;
  int64 Started = 0;  // of the newest run
  // The last finished run: the newest, or the one before a run going on.
  bool HasFinished = false;
  int64 Finished = 0;
  int32 ExitCode = 0;
  bool Stopped = false;

  bool operator==(const RunSummary&) const = default;
};

RunSummary SummariseRuns(const std::vector<RunRecord>* RunsPntr);

// What a status message is made of beyond the Command's own fields.
struct StatusInputs {
  RunSummary Runs;
  bool TriggerExists = false;  // of a Trigger naming a Command
  // The local minute seen and whether the Command started in it: all the
  // next start of a cron Command depends on besides its bits.
  time_t Minute = 0;
  bool StartedThisMinute = false;

  bool operator==(const StatusInputs&) const = default;
};

class StatusCache {
 public:
  // Adds the status message of every Command of App, in the order of its
  // map, as the values of ReplyPntr's "result". The reply shares the kept
  // bytes rather than copying them.
  void AddAll(const KalvaneApp& App, time_t Now, BMessage* ReplyPntr);

 private:
  // A Command's fields that may be set in place with no new serial, as
  // its status message shows them. The entries of a request that nothing
  // was announced to compare only these; they lie apart from the rest of
  // each entry, so that such a walk reads 24 bytes of the cache's own per
  // Command.
  struct Plain {
    const Command* Described = nullptr;  // read only while the map holds it
    pid_t Pid = -1;
    CommandStateEnum State = CS_EDITING;
    bool Disabled = false, Subsidiary = false, LogFile = false;
  };
  // What one Command's status message was made from, beside its Plain
  // fields. The message holds while those, the Command's serial and
  // Trigger and its inputs are the same; the entry is dropped with the
  // Command.
  struct Entry {
    int32 Serial = 0;
    // Inputs.TriggerExists was looked up since the map last changed: it
    // holds while the same Commands have the same names.
    bool ExistsKnown = false;
    bool Made = false;
    std::string Trigger;
    StatusInputs Inputs;
    // Where the Command's runs are, found at the history's names version,
    // and the history's version when Inputs.Runs was taken from them.
    const std::vector<RunRecord>* RunsPntr = nullptr;
    uint64 NamesVersion = ~uint64(0);
    uint64 HistoryVersion = ~uint64(0);
    std::string Name;  // compared only when the map changed
    size_t Slot = 0;   // of the message in m_Messages
  };
  // A message made anew, for the entry at Index.
  struct Remade {
    size_t Index;
    std::string Flattened;
  };
  // The time of a request, read once for all its Commands.
  struct Clock {
    time_t Now;
    tm Local;
    time_t Minute;  // when the current local minute began
  };

  // What every entry's message also depends on, read once per request.
  struct Library {
    int32 Serial;  // the application's: moves with every announced change
    uint64 MapVersion, NamesVersion, HistoryVersion;
    time_t Minute;
    bool operator==(const Library&) const = default;
  };

  void TakeMapOrder(const KalvaneApp& App);
  static bool PlainFieldsSame(const Plain& Kept, const Command& Described);
  StatusInputs CurrentInputs(const KalvaneApp& App, const Command& Described, const Clock& Seen,
                             Entry& Kept) const;
  // True, with the message's bytes, when the message of the entry at
  // Index changed.
  bool Refresh(const KalvaneApp& App, const Clock& Seen, size_t Index,
               std::string* FlattenedPntr);
  void KeepMessages(const std::vector<Remade>& Changes);

  // In the order of the map, so that a request needs no walk of it; taken
  // anew when the map's version moved (a Command added, removed or
  // renamed). m_Plain[Index] holds the Plain fields of m_Entries[Index].
  std::vector<Plain> m_Plain;
  std::vector<Entry> m_Entries;
  uint64 m_MapVersion = ~uint64(0);
  // At the last request: while it is the same, no change was announced,
  // and only each Command's plain fields are compared.
  Library m_LastLibrary{0, ~uint64(0), 0, 0, 0};
  // The flattened status messages: in the order of m_Entries unless
  // m_SlotsMoved, when each entry's is at its Slot.
  BSharedMessages m_Messages;
  bool m_SlotsMoved = false;
};
