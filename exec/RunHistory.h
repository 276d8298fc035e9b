// RunHistory: the last runs of every Command, kept across restarts in one
// file that only ever grows by appending a record when a run starts or
// ends (one write each, no sync), and that is rewritten compactly once it
// has grown past a bound. A damaged or truncated part of the file is
// skipped with one line on standard error and left out of the next
// rewrite.
//
// A load maps the file and checks the form of every record, but keeps of
// each Command only where its records lie in those bytes; its runs are
// decoded when first asked for or changed. An empty file is an empty
// history.
//
// The file: the 8 bytes "QKHIST01", then records, each a little-endian
// uint32 length of what follows, one kind byte and its data. A name is a
// uint16 length and its bytes; a run is started (int64), finished (int64,
// 0 while it runs), bytes (int64), exit code (int32) and stopped (uint8).
//   'R' name, uint32 count, count runs oldest first   (written by a rewrite)
//   'S' name, started                                 (a run started)
//   'E' name, the run as it ended                    (its newest run ended)
//   'N' old name, new name                            (a rename)
//   'D' name                                          (a deleted Command)
//   's' number, started                               (as 'S')
//   'e' number, the run as it ended                   (as 'E')
// Each 'R' and 'S' record gives the Command it concerns the file's next
// number, from 0 on, in place of any it had; a rename keeps the number and
// a deletion ends it. 's' and 'e' name a Command by that number, so that
// a load finds the Command of most records without looking up a name.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/LessThanCharStringStruct.h"
#include "support/SupportDefs.h"

constexpr size_t kHistoryRunsKept = 100;
// The file is rewritten when it passes twice its size after the last
// rewrite, and never below this.
constexpr int64 kHistoryCompactionMinimum = 4 * 1024 * 1024;

struct RunRecord {
  int64 Started = 0;
  int64 Finished = 0;  // 0: still running, or the application ended first
  int64 Bytes = 0;     // what the shell printed
  int32 ExitCode = 0;
  bool Stopped = false;
  // Offsets into the Command's Output window; -1 for the runs of earlier
  // sessions, whose window is gone.
  int64 From = -1;
  int64 To = -1;
};

class RunHistory {
 public:
  RunHistory() = default;
  ~RunHistory();
  RunHistory(const RunHistory&) = delete;
  RunHistory& operator=(const RunHistory&) = delete;

  // Reads the file at Path (none yet: an empty history); the records of
  // later changes are appended to it, its folder made when first needed.
  void Load(const std::string& Path);

  void RunStarted(const std::string& Name, int64 Started, int64 From);
  // Ends the Command's newest run, when it is still running.
  void RunEnded(const std::string& Name, int64 Finished, int32 ExitCode, bool Stopped,
                int64 Bytes, int64 To);
  void Renamed(const std::string& OldName, const std::string& NewName);
  void Forget(const std::string& Name);
  // Drops the Commands that are not among Count names (after loading):
  // NameAt gives them in the order of every name-keyed map, each once. The
  // names are compared in slices on several threads, so NameAt must be
  // safe to call from any thread; each thread asks for its slice's names
  // in order.
  void KeepOnly(size_t Count, const std::function<const char*(size_t)>& NameAt);

  // The Command's runs, oldest first; null when it has none.
  const std::vector<RunRecord>* Runs(const std::string& Name) const;
  int64 FileSize() const { return m_FileSize; }
  // Counts the changes to which Commands have runs (a first run, a rename,
  // a forget, a load): a pointer Runs() gave stays good while it is the same.
  uint64 NamesVersion() const { return m_NamesVersion; }
  // Counts every change: the runs of all Commands are as they were while it
  // is the same.
  uint64 Version() const { return m_Version; }

 private:
  // The records of the file that concern one name and are not yet in its
  // runs: indexes into m_Undecoded, chained newest first (so that noting
  // one writes only where the scan is).
  static constexpr uint32 kNoRecord = ~uint32(0);
  struct UndecodedRecords {
    uint32 Newest = kNoRecord;
    size_t RunCount = 0;  // how many runs they make
  };
  // A name's runs: decoded, or still as records of m_Loaded noted under
  // the number the file gave it (never both; Runs() decodes, which changes
  // nothing that can be seen, hence mutable).
  static constexpr uint32 kNoNumber = ~uint32(0);
  struct NameRuns {
    mutable std::vector<RunRecord> Runs;
    uint32 Number = kNoNumber;
  };
  // What a number of the file stands for. The notes are kept here rather
  // than with the entries, so that a load of a million records keeps to
  // this array and m_Undecoded.
  struct NumberSlot {
    NameRuns* Entry = nullptr;  // null: a number no longer used
    mutable UndecodedRecords Undecoded;
  };
  struct UndecodedRecord {
    uint32 Offset;  // of the record's kind byte in m_Loaded
    uint32 Older;
  };

  bool ReadRecords(const char* Bytes, size_t Size, size_t* GoodEnd);
  bool NoteRecord(const char* Bytes, size_t Offset, uint32 Size);
  bool NoteNumbered(const char* Bytes, size_t Offset, uint32 Size);
  void NoteStart(UndecodedRecords& Undecoded, size_t Offset);
  void NoteEnd(UndecodedRecords& Undecoded, size_t Offset);
  void NoteUndecoded(UndecodedRecords& Undecoded, size_t Offset);
  void Decode(const NameRuns& Entry) const;
  // Lets go of the noted records, and of the loaded bytes once no name has
  // any.
  void DropUndecoded(UndecodedRecords& Undecoded) const;
  void ReleaseLoaded() const;
  static void AddRun(std::vector<RunRecord>& Runs, int64 Started);
  static void EndRun(std::vector<RunRecord>& Runs, const RunRecord& Ended);
  void Renaming(std::string_view OldName, std::string_view NewName);
  const std::vector<RunRecord>* FindRuns(std::string_view Name) const;
  // Puts the Command's number in Data when it has one, else its name, and
  // gives the kind of the record.
  static char StartRunRecord(std::string& Data, const NameRuns& Entry, const std::string& Name,
                             char NamedKind, char NumberedKind);
  // The file's next number; the records noted under the one before go
  // with it, and that one is no longer used.
  void GiveNumber(NameRuns& Entry);
  // Ends the entry's number, letting go of the records noted under it.
  void Unnumber(NameRuns& Entry);
  void Append(char Kind, const std::string& Data);
  bool OpenForAppending();
  void Rewrite();
  void NoteTrouble(const std::string& What, status_t Status);

  typedef std::map<std::string, NameRuns, LessThanCharStringStruct> RunMap;
  // Names as the map compares them: up to a NUL, ASCII letters in either case.
  struct FoldedHash {
    size_t operator()(std::string_view Name) const;
  };
  struct FoldedEqual {
    bool operator()(std::string_view A, std::string_view B) const;
  };
  typedef std::unordered_map<std::string_view, RunMap::iterator, FoldedHash, FoldedEqual> NameIndex;

  // Every change to which names have runs goes through these, which keep
  // m_Index (the map's entries by name, so that a load of a million
  // records costs no tree search each) and m_NamesVersion current.
  RunMap::iterator Find(std::string_view Name);
  RunMap::iterator FindOrAdd(std::string_view Name);
  RunMap::iterator Add(std::string Name);  // one not there yet
  // Adds the name when it has no entry yet; the end when it has.
  RunMap::iterator AddIfNew(std::string_view Name);
  void Erase(RunMap::iterator Entry);
  void EraseAll();

  RunMap m_Runs;
  // The bytes of the file as the last load found them, mapped read-only,
  // with the records not yet decoded; unmapped once no name has any left
  // (m_UndecodedNames). The file is only ever appended to or replaced whole
  // by a rename, never cut short in place, so the mapping stays readable.
  mutable const char* m_Loaded = nullptr;
  mutable size_t m_LoadedSize = 0;
  mutable std::vector<UndecodedRecord> m_Undecoded;
  mutable size_t m_UndecodedNames = 0;
  NameIndex m_Index;  // keys are views of m_Runs' keys
  // The entries by the number the file gave them, with the records noted
  // under each: kept by GiveNumber (a load's 'R' and 'S', a start of a
  // Command the file has not numbered yet, a rewrite), Unnumber (an erase,
  // a rename onto a name with runs) and Renaming, which passes a number on.
  std::vector<NumberSlot> m_ByNumber;
  RunMap::iterator m_Recent = m_Runs.end();  // the entry Find gave last
  std::string m_Path;
  int m_Fd = -1;
  int64 m_FileSize = 0;
  int64 m_RewriteAt = kHistoryCompactionMinimum;
  uint64 m_NamesVersion = 0;
  uint64 m_Version = 0;
  bool m_Damaged = false;       // the file holds a bad part: rewrite before appending
  bool m_TroubleNoted = false;  // a failing write was reported; quiet until one works
};
