#include "exec/RunHistory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "storage/CreateDirectory.h"
#include "support/Errors.h"
#include "util/IndexesOnThreads.h"

namespace {

const char kMagic[] = "QKHIST01";
const size_t kMagicSize = 8;
const size_t kRunSize = 8 + 8 + 8 + 4 + 1;
const size_t kMaxLoadedOffset = 0xffffffffu - 4;
// No record is larger than a full run list of the longest name.
const uint32 kMaxRecordSize = 1 + 2 + 65535 + 4 + kHistoryRunsKept * kRunSize;
// Below this many names a slice of KeepOnly's compares is not worth a
// thread of its own.
const size_t kNamesComparedPerThread = 1000;
// How far ahead of the scan the file's bytes are fetched.
const size_t kFetchAhead = 1024;

// --- little-endian fields ----------------------------------------------------

void PutUnsigned(std::string& Out, uint64_t Value, int Bytes) {
  for (int Index = 0; Index < Bytes; Index++) Out += char((Value >> (8 * Index)) & 0xff);
}

void PutName(std::string& Out, const std::string& Name) {
  PutUnsigned(Out, Name.size(), 2);
  Out += Name;
}

void PutRun(std::string& Out, const RunRecord& Run) {
  PutUnsigned(Out, uint64_t(Run.Started), 8);
  PutUnsigned(Out, uint64_t(Run.Finished), 8);
  PutUnsigned(Out, uint64_t(Run.Bytes), 8);
  PutUnsigned(Out, uint32_t(Run.ExitCode), 4);
  PutUnsigned(Out, Run.Stopped ? 1 : 0, 1);
}

// Reads fields from a record's data; any read past its end sets Bad.
struct FieldReader {
  const unsigned char* Next;
  const unsigned char* End;
  bool Bad = false;

  uint64_t Unsigned(int Bytes) {
    if (End - Next < Bytes) {
      Bad = true;
      return 0;
    }
    uint64_t Value = 0;
    if constexpr (std::endian::native == std::endian::little)
      memcpy(&Value, Next, size_t(Bytes));
    else
      for (int Index = 0; Index < Bytes; Index++) Value |= uint64_t(Next[Index]) << (8 * Index);
    Next += Bytes;
    return Value;
  }
  std::string_view Name() {
    size_t Length = Unsigned(2);
    if (Bad || Length == 0 || size_t(End - Next) < Length) {
      Bad = true;
      return std::string_view();
    }
    std::string_view Text(reinterpret_cast<const char*>(Next), Length);
    Next += Length;
    return Text;
  }
  RunRecord Run() {
    RunRecord Record;
    Record.Started = int64(Unsigned(8));
    Record.Finished = int64(Unsigned(8));
    Record.Bytes = int64(Unsigned(8));
    Record.ExitCode = int32(uint32_t(Unsigned(4)));
    Record.Stopped = Unsigned(1) != 0;
    return Record;
  }
  bool AtEnd() const { return !Bad && Next == End; }
};

// A uint32 the scan has checked is there: the length before a record, or
// the number in one.
uint32 Unsigned32At(const char* Bytes) {
  const unsigned char* Start = reinterpret_cast<const unsigned char*>(Bytes);
  return uint32(FieldReader{Start, Start + 4}.Unsigned(4));
}

const size_t kHugePageSize = 2 * 1024 * 1024;

size_t RoundedUp(size_t Value, size_t Multiple) { return (Value + Multiple - 1) / Multiple * Multiple; }

// Maps Length bytes of the file at a multiple of kHugePageSize: a range
// one huge page longer is taken first, the file mapped over it, and what
// lies around the file given back.
status_t MapAligned(int Fd, size_t Length, const char** Bytes, size_t* Size) {
  const size_t PageSize = size_t(sysconf(_SC_PAGESIZE));
  const size_t Reach = RoundedUp(Length + kHugePageSize, PageSize);
  void* Taken = mmap(nullptr, Reach, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (Taken == MAP_FAILED) return StatusFromErrno(errno);
  char* const First = static_cast<char*>(Taken);
  char* const Start = First + (RoundedUp(uintptr_t(First), kHugePageSize) - uintptr_t(First));
  void* Mapped = mmap(Start, Length, PROT_READ, MAP_PRIVATE | MAP_FIXED, Fd, 0);
  if (Mapped == MAP_FAILED) {
    status_t Status = StatusFromErrno(errno);
    munmap(Taken, Reach);
    return Status;
  }
  char* const End = Start + RoundedUp(Length, PageSize);
  if (Start > First) munmap(First, size_t(Start - First));
  if (First + Reach > End) munmap(End, size_t(First + Reach - End));
  *Bytes = Start;
  *Size = Length;
  return B_OK;
}

// Maps the file read-only at an address that is a multiple of 2 MiB: the
// parts of the file the kernel keeps in huge pages are then each mapped
// whole rather than page by page. The pages are not made present ahead:
// the scan faults them in as it goes, which holds the process's memory map
// for no longer than a fault, where making them all present held it
// against the settings load's threads for the whole file. The descriptor
// is closed again straight away. An empty file maps to no bytes.
status_t MapWholeFile(const std::string& Path, const char** Bytes, size_t* Size) {
  *Bytes = nullptr;
  *Size = 0;
  int Fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0) return StatusFromErrno(errno);
  struct stat Info;
  status_t Status = B_OK;
  if (fstat(Fd, &Info) != 0)
    Status = StatusFromErrno(errno);
  else if (!S_ISREG(Info.st_mode))
    Status = StatusFromErrno(S_ISDIR(Info.st_mode) ? EISDIR : EINVAL);
  else if (Info.st_size > 0)
    Status = MapAligned(Fd, size_t(Info.st_size), Bytes, Size);
  close(Fd);
  return Status;
}

bool WriteAll(int Fd, const std::string& Bytes) {
  size_t Done = 0;
  while (Done < Bytes.size()) {
    ssize_t Wrote = write(Fd, Bytes.data() + Done, Bytes.size() - Done);
    if (Wrote < 0 && errno == EINTR) continue;
    if (Wrote <= 0) return false;
    Done += size_t(Wrote);
  }
  return true;
}

std::string Record(char Kind, const std::string& Data) {
  std::string Bytes;
  PutUnsigned(Bytes, Data.size() + 1, 4);
  Bytes += Kind;
  Bytes += Data;
  return Bytes;
}

std::string ParentFolder(const std::string& Path) {
  size_t Slash = Path.rfind('/');
  return Slash == std::string::npos || Slash == 0 ? std::string("/") : Path.substr(0, Slash);
}

}  // namespace

RunHistory::~RunHistory() {
  ReleaseLoaded();
  if (m_Fd >= 0) close(m_Fd);
}

// --- reading -----------------------------------------------------------------

void RunHistory::Load(const std::string& Path) {
  m_Path = Path;
  EraseAll();
  const char* Bytes = nullptr;
  size_t Size = 0;
  status_t Status = MapWholeFile(Path, &Bytes, &Size);
  if (Status != B_OK && Status != B_ENTRY_NOT_FOUND) NoteTrouble("could not be read", Status);
  // No file, or one the application was ended before it wrote to: no runs.
  size_t GoodEnd = 0;
  if (Size > 0 && !ReadRecords(Bytes, Size, &GoodEnd)) {
    fprintf(stderr,
            "The run history \"%s\" is damaged from byte %zu on; its last %zu bytes are "
            "skipped and the file is written anew.\n",
            Path.c_str(), GoodEnd, Size - GoodEnd);
    m_Damaged = true;
  }
  m_FileSize = int64(Size);
  // Kept only now: a deletion in the file may have dropped every record
  // noted before it, which lets go of the loaded bytes.
  m_Loaded = Bytes;
  m_LoadedSize = Size;
  if (m_UndecodedNames == 0) ReleaseLoaded();
  // Open from the start, so that runs cost one write each and no open.
  OpenForAppending();
  int64 Compacted = 0;
  for (const auto& [Name, Entry] : m_Runs) {
    size_t Runs = Entry.Number == kNoNumber ? 0 : m_ByNumber[Entry.Number].Undecoded.RunCount;
    Compacted += int64(4 + 1 + 2 + Name.size() + 4 + Runs * kRunSize);
  }
  m_RewriteAt = std::max(kHistoryCompactionMinimum, 2 * Compacted);
}

// The noting of a record, done for most records of a file: kept inline
// in the scan.
inline void RunHistory::NoteUndecoded(UndecodedRecords& Undecoded, size_t Offset) {
  if (Undecoded.Newest == kNoRecord) m_UndecodedNames++;
  m_Undecoded.push_back(UndecodedRecord{uint32(Offset), Undecoded.Newest});
  Undecoded.Newest = uint32(m_Undecoded.size() - 1);
}

inline void RunHistory::NoteStart(UndecodedRecords& Undecoded, size_t Offset) {
  NoteUndecoded(Undecoded, Offset);
  Undecoded.RunCount = std::min(Undecoded.RunCount + 1, kHistoryRunsKept);
}

// Only the end of a run that is still running counts; the decoding tells.
inline void RunHistory::NoteEnd(UndecodedRecords& Undecoded, size_t Offset) {
  if (Undecoded.RunCount > 0) NoteUndecoded(Undecoded, Offset);
}

// A run's start or end that gives its Command by number: the most records
// of a file, checked and noted here without a name.
inline bool RunHistory::NoteNumbered(const char* Bytes, size_t Offset, uint32 Size) {
  const char Kind = Bytes[Offset];
  if (Size != 4 + (Kind == 's' ? 8 : kRunSize)) return false;
  const uint32 Number = Unsigned32At(Bytes + Offset + 1);
  if (Number >= m_ByNumber.size() || m_ByNumber[Number].Entry == nullptr) return false;
  if (Kind == 's')
    NoteStart(m_ByNumber[Number].Undecoded, Offset);
  else
    NoteEnd(m_ByNumber[Number].Undecoded, Offset);
  return true;
}

bool RunHistory::ReadRecords(const char* Bytes, size_t Size, size_t* GoodEnd) {
  *GoodEnd = 0;
  if (Size < kMagicSize || memcmp(Bytes, kMagic, kMagicSize) != 0) return false;
  // As many notes as the smallest run records would make, so that the
  // notes are not copied as they grow.
  m_Undecoded.reserve(Size / (4 + 1 + 4 + 8));
  size_t Position = kMagicSize;
  while (Position < Size) {
    // Notes keep 32-bit offsets: a larger file is read up to 4 GiB.
    uint32 Length = 0;
    if (Size - Position >= 5 && Position <= kMaxLoadedOffset)
      Length = Unsigned32At(Bytes + Position);
    if (Length < 1 || Length > kMaxRecordSize || Size - Position - 4 < Length) break;
    // Each record's place hangs on the one before, so the bytes ahead are
    // asked for before they are read.
    if (Size - Position > kFetchAhead) __builtin_prefetch(Bytes + Position + kFetchAhead);
    const size_t Offset = Position + 4;
    const char Kind = Bytes[Offset];
    const bool Good = Kind == 's' || Kind == 'e' ? NoteNumbered(Bytes, Offset, Length - 1)
                                                 : NoteRecord(Bytes, Offset, Length - 1);
    if (!Good) break;
    Position += 4 + Length;
  }
  *GoodEnd = Position;
  return Position == Size;
}

// Checks the form of a record that names its Command, whose kind byte is
// at Offset in Bytes, and notes it with the Command it concerns, decoding
// no run.
bool RunHistory::NoteRecord(const char* Bytes, size_t Offset, uint32 Size) {
  const char Kind = Bytes[Offset];
  const unsigned char* Data = reinterpret_cast<const unsigned char*>(Bytes + Offset + 1);
  FieldReader Reader{Data, Data + Size};
  std::string_view Name = Reader.Name();
  if (Reader.Bad) return false;
  size_t Rest = size_t(Reader.End - Reader.Next);
  switch (Kind) {
    case 'R': {
      uint64_t Count = Reader.Unsigned(4);
      if (Reader.Bad || Count > kHistoryRunsKept || Rest != 4 + Count * kRunSize) return false;
      // The first list of a name counts, as the file was written; another
      // still takes a number, which names nothing.
      auto Added = AddIfNew(Name);
      if (Added == m_Runs.end()) {
        m_ByNumber.push_back(NumberSlot());
        return true;
      }
      NameRuns& Entry = Added->second;
      GiveNumber(Entry);
      NoteUndecoded(m_ByNumber[Entry.Number].Undecoded, Offset);
      m_ByNumber[Entry.Number].Undecoded.RunCount = size_t(Count);
      return true;
    }
    case 'S': {
      if (Rest != 8) return false;
      NameRuns& Entry = FindOrAdd(Name)->second;
      GiveNumber(Entry);
      NoteStart(m_ByNumber[Entry.Number].Undecoded, Offset);
      return true;
    }
    case 'E':
      if (Rest != kRunSize) return false;
      if (auto Found = Find(Name); Found != m_Runs.end() && Found->second.Number != kNoNumber)
        NoteEnd(m_ByNumber[Found->second.Number].Undecoded, Offset);
      return true;
    case 'N': {
      std::string_view NewName = Reader.Name();
      if (!Reader.AtEnd()) return false;
      Renaming(Name, NewName);
      return true;
    }
    case 'D':
      if (Rest != 0) return false;
      if (auto Found = Find(Name); Found != m_Runs.end()) Erase(Found);
      return true;
    default:
      return false;
  }
}

// Applies the name's noted records, in the order of the file, to its runs.
void RunHistory::Decode(const NameRuns& Entry) const {
  if (Entry.Number == kNoNumber) return;
  UndecodedRecords& Undecoded = m_ByNumber[Entry.Number].Undecoded;
  if (Undecoded.Newest == kNoRecord) return;
  std::vector<uint32> Chain;
  for (uint32 Index = Undecoded.Newest; Index != kNoRecord; Index = m_Undecoded[Index].Older)
    Chain.push_back(Index);
  std::vector<RunRecord>& Runs = Entry.Runs;
  for (auto Index = Chain.rbegin(); Index != Chain.rend(); ++Index) {
    const size_t Offset = m_Undecoded[*Index].Offset;
    const unsigned char* Data = reinterpret_cast<const unsigned char*>(m_Loaded + Offset + 1);
    FieldReader Reader{Data, Data + Unsigned32At(m_Loaded + Offset - 4) - 1};
    const char Kind = m_Loaded[Offset];
    if (Kind == 's' || Kind == 'e')
      Reader.Unsigned(4);
    else
      Reader.Name();
    switch (Kind) {
      case 'R': {
        size_t Count = size_t(Reader.Unsigned(4));
        Runs.clear();
        Runs.reserve(Count);
        for (size_t Run = 0; Run < Count; Run++) Runs.push_back(Reader.Run());
        break;
      }
      case 'S':
      case 's':
        AddRun(Runs, int64(Reader.Unsigned(8)));
        break;
      case 'E':
      case 'e':
        EndRun(Runs, Reader.Run());
        break;
    }
  }
  DropUndecoded(Undecoded);
}

void RunHistory::DropUndecoded(UndecodedRecords& Undecoded) const {
  if (Undecoded.Newest == kNoRecord) return;
  Undecoded = UndecodedRecords();
  if (--m_UndecodedNames == 0) ReleaseLoaded();
}

void RunHistory::ReleaseLoaded() const {
  if (m_Loaded != nullptr) munmap(const_cast<char*>(m_Loaded), m_LoadedSize);
  m_Loaded = nullptr;
  m_LoadedSize = 0;
  m_Undecoded = std::vector<UndecodedRecord>();
  m_UndecodedNames = 0;
}

// --- changes -------------------------------------------------------------------

void RunHistory::AddRun(std::vector<RunRecord>& Runs, int64 Started) {
  RunRecord Run;
  Run.Started = Started;
  Runs.push_back(Run);
  if (Runs.size() > kHistoryRunsKept) Runs.erase(Runs.begin());
}

// Ends the newest run when it is still running.
void RunHistory::EndRun(std::vector<RunRecord>& Runs, const RunRecord& Ended) {
  if (Runs.empty() || Runs.back().Finished != 0) return;
  RunRecord& Run = Runs.back();
  Run.Finished = Ended.Finished;
  Run.Bytes = Ended.Bytes;
  Run.ExitCode = Ended.ExitCode;
  Run.Stopped = Ended.Stopped;
}

// Moves the runs of OldName, decoded or not, to NewName, in place of any
// it had.
void RunHistory::Renaming(std::string_view OldName, std::string_view NewName) {
  m_Version++;
  auto Found = Find(OldName);
  if (Found == m_Runs.end()) return;
  // The runs, and the records noted under the number, go with it.
  std::vector<RunRecord> Runs = std::move(Found->second.Runs);
  const uint32 Number = Found->second.Number;
  Found->second.Number = kNoNumber;
  Erase(Found);
  NameRuns& Entry = FindOrAdd(NewName)->second;
  Unnumber(Entry);
  Entry.Runs = std::move(Runs);
  Entry.Number = Number;
  if (Number != kNoNumber) m_ByNumber[Number].Entry = &Entry;
}

void RunHistory::RunStarted(const std::string& Name, int64 Started, int64 From) {
  m_Version++;
  NameRuns& Entry = FindOrAdd(Name)->second;
  Decode(Entry);
  AddRun(Entry.Runs, Started);
  Entry.Runs.back().From = From;
  std::string Data;
  const char Kind = StartRunRecord(Data, Entry, Name, 'S', 's');
  PutUnsigned(Data, uint64_t(Started), 8);
  // As the load of the record will.
  if (Kind == 'S') GiveNumber(Entry);
  Append(Kind, Data);
}

void RunHistory::RunEnded(const std::string& Name, int64 Finished, int32 ExitCode, bool Stopped,
                          int64 Bytes, int64 To) {
  auto Found = Find(Name);
  if (Found == m_Runs.end()) return;
  Decode(Found->second);
  std::vector<RunRecord>& Runs = Found->second.Runs;
  if (Runs.empty() || Runs.back().Finished != 0) return;
  m_Version++;
  RunRecord Ended = Runs.back();
  Ended.Finished = Finished;
  Ended.Bytes = Bytes;
  Ended.ExitCode = ExitCode;
  Ended.Stopped = Stopped;
  EndRun(Runs, Ended);
  Runs.back().To = To;
  std::string Data;
  const char Kind = StartRunRecord(Data, Found->second, Name, 'E', 'e');
  PutRun(Data, Ended);
  Append(Kind, Data);
}

char RunHistory::StartRunRecord(std::string& Data, const NameRuns& Entry, const std::string& Name,
                                char NamedKind, char NumberedKind) {
  if (Entry.Number == kNoNumber) {
    PutName(Data, Name);
    return NamedKind;
  }
  PutUnsigned(Data, Entry.Number, 4);
  return NumberedKind;
}

void RunHistory::Renamed(const std::string& OldName, const std::string& NewName) {
  if (Find(OldName) == m_Runs.end()) return;
  Renaming(OldName, NewName);
  std::string Data;
  PutName(Data, OldName);
  PutName(Data, NewName);
  Append('N', Data);
}

void RunHistory::Forget(const std::string& Name) {
  auto Found = Find(Name);
  if (Found == m_Runs.end()) return;
  Erase(Found);
  std::string Data;
  PutName(Data, Name);
  Append('D', Data);
}

void RunHistory::KeepOnly(size_t Count, const std::function<const char*(size_t)>& NameAt) {
  // 1. Each slice of the names is compared with the entries from its first
  // name up to the next slice's first name, which are the only ones it can
  // hold; the gone are only noted, the map being shared.
  const LessThanCharStringStruct Less;
  const unsigned Slices = ThreadsFor(Count, kNamesComparedPerThread);
  std::vector<std::vector<RunMap::iterator>> Gone(Slices);
  ForEachSliceOnThreads(Slices, [&](unsigned Slice) {
    size_t Index = Count * Slice / Slices;
    const size_t End = Count * (Slice + 1) / Slices;
    auto Entry = Slice == 0 ? m_Runs.begin() : m_Runs.lower_bound(NameAt(Index));
    const auto Stop = Slice + 1 == Slices ? m_Runs.end() : m_Runs.lower_bound(NameAt(End));
    for (; Entry != Stop; ++Entry) {
      const char* Name = Entry->first.c_str();
      bool Kept = false;
      for (; Index < End; Index++) {
        const char* Held = NameAt(Index);
        // Mostly the entry is spelt as the name, which a plain compare
        // tells without folding letters.
        if (strcmp(Held, Name) == 0) {
          Kept = true;
          Index++;
          break;
        }
        if (!Less(Held, Name)) {
          Kept = !Less(Name, Held);
          break;
        }
      }
      if (!Kept) Gone[Slice].push_back(Entry);
    }
  });
  // 2. The gone dropped, on this thread.
  for (const auto& SliceGone : Gone)
    for (RunMap::iterator Entry : SliceGone) Erase(Entry);
}

const std::vector<RunRecord>* RunHistory::Runs(const std::string& Name) const {
  return FindRuns(Name);
}

const std::vector<RunRecord>* RunHistory::FindRuns(std::string_view Name) const {
  auto Found = m_Index.find(Name);
  if (Found == m_Index.end()) return nullptr;
  Decode(Found->second->second);
  return &Found->second->second.Runs;
}

// --- the names -------------------------------------------------------------------

size_t RunHistory::FoldedHash::operator()(std::string_view Name) const {
  uint64_t Hash = 14695981039346656037ull;
  for (char Letter : Name) {
    if (Letter == 0) break;
    unsigned char Folded = static_cast<unsigned char>(Letter);
    if (Folded >= 'A' && Folded <= 'Z') Folded += 'a' - 'A';
    Hash = (Hash ^ uint64_t(Folded)) * 1099511628211ull;
  }
  return size_t(Hash);
}

bool RunHistory::FoldedEqual::operator()(std::string_view A, std::string_view B) const {
  // Mostly a name comes back spelt as it was first written.
  if (A == B) return true;
  // strncasecmp stops at a NUL in both, so names of one length need no cut.
  if (A.size() == B.size()) return strncasecmp(A.data(), B.data(), A.size()) == 0;
  A = A.substr(0, std::min(A.size(), A.find('\0')));
  B = B.substr(0, std::min(B.size(), B.find('\0')));
  return A.size() == B.size() && strncasecmp(A.data(), B.data(), A.size()) == 0;
}

RunHistory::RunMap::iterator RunHistory::Find(std::string_view Name) {
  // A run's end follows its start: the entry found last is asked for again.
  if (m_Recent != m_Runs.end() && FoldedEqual()(m_Recent->first, Name)) return m_Recent;
  auto Found = m_Index.find(Name);
  if (Found == m_Index.end()) return m_Runs.end();
  return m_Recent = Found->second;
}

RunHistory::RunMap::iterator RunHistory::FindOrAdd(std::string_view Name) {
  auto Found = Find(Name);
  return Found != m_Runs.end() ? Found : Add(std::string(Name));
}

RunHistory::RunMap::iterator RunHistory::AddIfNew(std::string_view Name) {
  // A rewrite leaves the names in the map's order: a name past the last
  // entry is new without a search.
  std::string Key(Name);
  if (!m_Runs.empty() && !LessThanCharStringStruct()(m_Runs.rbegin()->first, Key) &&
      Find(Name) != m_Runs.end())
    return m_Runs.end();
  return Add(std::move(Key));
}

RunHistory::RunMap::iterator RunHistory::Add(std::string Name) {
  // A rewrite leaves the names in the map's order, so a load adds each at
  // the end.
  auto Added = m_Runs.emplace_hint(m_Runs.end(), std::move(Name), NameRuns());
  m_Index.emplace(Added->first, Added);
  m_NamesVersion++;
  return m_Recent = Added;
}

void RunHistory::Erase(RunMap::iterator Entry) {
  if (Entry == m_Recent) m_Recent = m_Runs.end();
  Unnumber(Entry->second);
  m_Index.erase(Entry->first);
  m_Runs.erase(Entry);
  m_NamesVersion++;
  m_Version++;
}

void RunHistory::EraseAll() {
  m_Recent = m_Runs.end();
  m_Index.clear();
  m_Runs.clear();
  m_ByNumber.clear();
  ReleaseLoaded();
  m_NamesVersion++;
  m_Version++;
}

void RunHistory::GiveNumber(NameRuns& Entry) {
  NumberSlot Next{&Entry, UndecodedRecords()};
  if (Entry.Number != kNoNumber) {
    std::swap(Next.Undecoded, m_ByNumber[Entry.Number].Undecoded);
    m_ByNumber[Entry.Number].Entry = nullptr;
  }
  Entry.Number = uint32(m_ByNumber.size());
  m_ByNumber.push_back(Next);
}

void RunHistory::Unnumber(NameRuns& Entry) {
  if (Entry.Number == kNoNumber) return;
  NumberSlot& Slot = m_ByNumber[Entry.Number];
  DropUndecoded(Slot.Undecoded);
  Slot.Entry = nullptr;
  Entry.Number = kNoNumber;
}

// --- the file --------------------------------------------------------------------

void RunHistory::Append(char Kind, const std::string& Data) {
  if (m_Path.empty()) return;
  if (m_Damaged || m_FileSize >= m_RewriteAt) {
    Rewrite();
    return;
  }
  if (!OpenForAppending()) {
    // The record is lost, and the numbers of the file with it: the file is
    // written whole once it can be.
    m_Damaged = true;
    return;
  }
  std::string Bytes = Record(Kind, Data);
  if (m_FileSize == 0) Bytes.insert(0, kMagic, kMagicSize);
  // One write: the record lands whole or, cut short, as a tail the next
  // load skips.
  if (!WriteAll(m_Fd, Bytes)) {
    NoteTrouble("could not be written", StatusFromErrno(errno));
    close(m_Fd);
    m_Fd = -1;
    m_Damaged = true;
    return;
  }
  m_TroubleNoted = false;
  m_FileSize += int64(Bytes.size());
}

bool RunHistory::OpenForAppending() {
  if (m_Fd >= 0) return true;
  status_t Status = create_directory(ParentFolder(m_Path).c_str(), 0700);
  if (Status == B_OK) {
    m_Fd = open(m_Path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (m_Fd < 0) Status = StatusFromErrno(errno);
  }
  if (m_Fd < 0) NoteTrouble("could not be opened", Status);
  return m_Fd >= 0;
}

// Writes the whole history anew beside the file, then puts it in its place.
// The new file is opened first, so that while the folder cannot be written
// a change costs no build of the whole history.
void RunHistory::Rewrite() {
  if (m_Fd >= 0) close(m_Fd);
  m_Fd = -1;
  std::string NewPath = m_Path + ".new";
  status_t Status = create_directory(ParentFolder(m_Path).c_str(), 0700);
  int Fd = Status == B_OK ? open(NewPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)
                          : -1;
  if (Fd < 0) {
    NoteTrouble("could not be written anew", Status == B_OK ? StatusFromErrno(errno) : Status);
    return;
  }
  std::string Bytes(kMagic, kMagicSize);
  // The new file numbers the Commands afresh, in its order: first every
  // Command's runs are read from under its number before.
  for (const auto& [Name, Entry] : m_Runs) Decode(Entry);
  m_ByNumber.clear();
  for (auto& [Name, Entry] : m_Runs) {
    Entry.Number = kNoNumber;
    GiveNumber(Entry);
    const std::vector<RunRecord>& Runs = Entry.Runs;
    std::string Data;
    PutName(Data, Name);
    PutUnsigned(Data, Runs.size(), 4);
    for (const RunRecord& Run : Runs) PutRun(Data, Run);
    Bytes += Record('R', Data);
  }
  bool Written = WriteAll(Fd, Bytes) && fsync(Fd) == 0;
  if (!Written) Status = StatusFromErrno(errno);
  close(Fd);
  if (Written && rename(NewPath.c_str(), m_Path.c_str()) != 0) {
    Status = StatusFromErrno(errno);
    Written = false;
  }
  if (!Written) {
    unlink(NewPath.c_str());
    NoteTrouble("could not be written anew", Status);
    return;
  }
  m_TroubleNoted = false;
  m_Damaged = false;
  m_FileSize = int64(Bytes.size());
  m_RewriteAt = std::max(kHistoryCompactionMinimum, 2 * m_FileSize);
}

void RunHistory::NoteTrouble(const std::string& What, status_t Status) {
  if (m_TroubleNoted) return;
  m_TroubleNoted = true;
  fprintf(stderr, "The run history \"%s\" %s: %s.\n", m_Path.c_str(), What.c_str(),
          StatusText(Status).c_str());
}
