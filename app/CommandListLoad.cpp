// Loading the Commands of a settings file: the archives are rebuilt side
// by side (as the walk over the file finds them, for a large file), each
// judged on the way, then registered in their order, in bulk on several
// threads when they are in name order as saves write them, else one by
// one by the loop thread. Only the serial counter and the handler tokens
// are shared by the rebuilding threads (the archive constructors touch
// nothing else outside their objects, and must keep so); what each object
// takes of them is put right as it is registered, or given back when an
// archive does not read and nothing is kept.

#include "app/CommandListLoad.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "app/KalvaneApp.h"
#include "app/MessageFieldSpans.h"
#include "app/MessageReader.h"
#include "model/ArchiveBytesRebuild.h"
#include "model/RebuildNotes.h"
#include "util/IndexesOnThreads.h"
#include "support/UninitialisedAllocator.h"

namespace {

// Fewer archives than this a thread are rebuilt by the loop thread alone;
// as they are found, fewer bytes than this a thread (about as many small
// archives).
constexpr size_t kArchivesPerThread = 2000;
constexpr size_t kBytesPerThread = 1 << 20;
// While one lives, the allocator arenas that threads make are made
// writable whole at once. Made at the default top pad, an arena would be
// made writable as it fills, a change of the mappings that holds up every
// other thread each time.
class LargeArenas {
 public:
  LargeArenas() { mallopt(M_TOP_PAD, kLargeTopPad); }
  ~LargeArenas() { mallopt(M_TOP_PAD, kDefaultTopPad); }

 private:
  static constexpr int kLargeTopPad = 64 << 20;  // an arena's largest heap
  static constexpr int kDefaultTopPad = 128 << 10;
};

// The head and its subsidiary descendants, each before its children.
template <typename UseFunction>
void ForEachMember(Command* HeadPntr, UseFunction Use) {
  Use(HeadPntr);
  for (Command* ChildPntr : HeadPntr->m_CommandChildren)
    if (ChildPntr->IsSubsidiary()) ForEachMember(ChildPntr, Use);
}

// An object of a rebuilt family, with its place among all the objects
// rebuilt from the archive.
struct PlacedObject {
  BaseChangeScriptable* Object;
  uint32 Place;
  bool IsField;
};

}  // namespace

struct RebuiltArchive {
  // Whether a Command's name comes after that of the Command rebuilt
  // before it in the same block, when there is one.
  enum class NameOrder : uint8 { kUnchecked, kAfterEarlier, kNotAfterEarlier };

  // The fields lie largest first, so that a large file's 100,000 entries
  // take as few pages as they can: the walk makes them all at once.
  std::unique_ptr<BArchivable> Object;
  Command* Head = nullptr;  // Object, when it is a Command
  // A Command's members and their Fields, noted by the thread that made
  // them, whose memory they are still in.
  std::vector<PlacedObject> Family;
  uint32 Made = 0;  // objects rebuilt, kept or destroyed since
  bool Readable = true;  // false: nothing was made
  bool StateChanges = false;  // making Head ready changes its state
  NameOrder Order = NameOrder::kUnchecked;
  bool HasChildren = false;
};
static_assert(sizeof(RebuiltArchive) <= 48);

namespace {

// The members of the family and their Fields, each at its place: its
// serial, while the rebuilding thread counts serials, less that of the
// first object it made of the archive. Made were made of it.
std::vector<PlacedObject> PlacedFamily(Command* HeadPntr, uint32 First, uint32 Made) {
  std::vector<PlacedObject> Family;
  Family.reserve(Made);  // every object kept, and more
  auto Place = [&](BaseChangeScriptable* Object, bool IsField) {
    Family.push_back({Object, uint32(Object->GetSerial()) - First, IsField});
  };
  ForEachMember(HeadPntr, [&](Command* MemberPntr) {
    Place(MemberPntr, false);
    for (auto& [Name, FieldPntr] : MemberPntr->m_FieldMap) Place(FieldPntr, true);
  });
  return Family;
}

// Whether the archive reads as it does inside the whole message.
bool Readable(std::string_view Bytes) {
  return ReadsThroughWhereItLies(Bytes, 1) ||
         BMessageReader(Bytes.data(), Bytes.size(), 1).Read(nullptr) == B_OK;
}

// How much of an archive is asked for at once before it is rebuilt: the
// rebuild reads its fields one after another, each a cache miss otherwise.
constexpr size_t kFetchedAtOnce = 4096;

// The archive rebuilt, or judged unreadable, by a thread that notes what
// it rebuilds in Notes. A rebuild from the bytes that is sure has read
// them through; any other goes the message way once the bytes are judged.
RebuiltArchive Rebuild(std::string_view Bytes, const RebuildNotes& Notes) {
  for (size_t At = 0; At < std::min(Bytes.size(), kFetchedAtOnce); At += 64)
    __builtin_prefetch(Bytes.data() + At);
  RebuiltArchive Rebuilt;
  const uint32 First = Notes.Made;
  BMessage Archive;
  if (!RebuildFromArchiveBytes(Bytes, &Rebuilt.Object)) {
    Rebuilt.Readable = Readable(Bytes);
    if (Rebuilt.Readable &&
        BMessageReader::ReadInto(&Archive, Bytes.data(), Bytes.size(),
                                 BMessageReader::kNestedAlreadyRead) == B_OK)
      Rebuilt.Object.reset(instantiate_object(&Archive));
  }
  Rebuilt.Made = Notes.Made - First;
  if (Command* HeadPntr = dynamic_cast<Command*>(Rebuilt.Object.get())) {
    Rebuilt.Head = HeadPntr;
    Rebuilt.StateChanges = HeadPntr->m_CommandState != CS_READY_TO_RUN;
    Rebuilt.HasChildren = !HeadPntr->m_CommandChildren.empty();
    Rebuilt.Family = PlacedFamily(HeadPntr, First, Rebuilt.Made);
  }
  return Rebuilt;
}

// Drops the objects that registering the family destroyed: children whose
// names another member holds.
void DropDestroyed(Command* HeadPntr, std::vector<PlacedObject>* FamilyPntr) {
  std::vector<const BaseChangeScriptable*> Kept;
  ForEachMember(HeadPntr, [&](Command* MemberPntr) {
    Kept.push_back(MemberPntr);
    for (auto& [Name, FieldPntr] : MemberPntr->m_FieldMap) Kept.push_back(FieldPntr);
  });
  std::sort(Kept.begin(), Kept.end());
  std::erase_if(*FamilyPntr, [&](const PlacedObject& Placed) {
    return !std::binary_search(Kept.begin(), Kept.end(), Placed.Object);
  });
}

// The objects were made by other threads, so their memory is not in this
// thread's caches: it is asked for a few families ahead of their turn.
constexpr size_t kFetchAhead = 8;

void FetchAhead(const RebuiltArchive& Entry) {
  for (const PlacedObject& Placed : Entry.Family) {
    __builtin_prefetch(Placed.Object, 1);
    __builtin_prefetch(reinterpret_cast<const char*>(Placed.Object) + 64, 1);
  }
}

// Frees what the rebuild left on several threads: each block of notes
// was made by one thread, in its own arena, and the loop thread alone
// would take each arena's lock in turn for every one of them.
void FreeOnThreads(std::vector<RebuiltArchive>* RebuiltPntr) {
  std::vector<RebuiltArchive>& Rebuilt = *RebuiltPntr;
  ForEachIndexOnThreads(Rebuilt.size(), ThreadsFor(Rebuilt.size(), kArchivesPerThread),
                        [&](size_t Index) { Rebuilt[Index] = RebuiltArchive(); });
}

int32 Plus(int32 Serial, uint32 Step) { return int32(uint32(Serial) + Step); }

// Registers the family rebuilt from one archive as a one-by-one load does,
// and gives its objects what that load would have: Before objects were
// rebuilt from the archives ahead of it, After from those behind it, and
// the first of them took FirstToken.
void RegisterRebuilt(KalvaneApp* AppPntr, Command* HeadPntr, RebuiltArchive* EntryPntr,
                     uint32 Before, uint32 After, int32 FirstToken) {
  // 1. Ready to run, registered (which takes no serial), and joined to the
  // looper, each object with the token of its place. A lone Command is
  // made ready first: the same serials, and the poll set, which Register
  // fills, need not be searched for it a second time. A family waits until
  // registering has dropped the children whose names are taken.
  if (!EntryPntr->HasChildren) HeadPntr->SetStateRecursive(CS_READY_TO_RUN);
  if (!AppPntr->InternalAddCommandGuts(HeadPntr, nullptr, 0)) {
    delete HeadPntr;  // refused, so still ours; a head never is
    return;
  }
  if (EntryPntr->HasChildren) {
    DropDestroyed(HeadPntr, &EntryPntr->Family);
    HeadPntr->SetStateRecursive(CS_READY_TO_RUN);
  }
  for (const PlacedObject& Placed : EntryPntr->Family) {
    Placed.Object->SetToken(Plus(FirstToken, Before + Placed.Place));
    if (Placed.IsField) Placed.Object->AddToLooper(g_App);
  }

  // 2. The head's first serial in the loop thread is the one a one-by-one
  // load gives it, but for the serials that the archives behind it took
  // ahead of it. A Field's serial is that of its place in the rebuild
  // just before.
  const int32 FirstLoopSerial = Plus(HeadPntr->GetSerial(), -After);
  for (const PlacedObject& Placed : EntryPntr->Family)
    Placed.Object->m_ChangeSerial =
        Placed.IsField ? Plus(FirstLoopSerial, Placed.Place - EntryPntr->Made)
                       : Plus(Placed.Object->GetSerial(), -After);
}

// A load is registered in bulk when it comes to an empty registry, each
// archive rebuilt into a lone Command (no subsidiary children inside) or
// into no Command, and the Commands' names are strictly in the registry's
// order, as the files this program saves have them: no name is then taken
// twice and no child renamed, so a one-by-one registration would only
// append, and what it gives each object can be worked out ahead from the
// first serial that making a Command ready takes (so one must). The order
// was mostly checked as the archives were rebuilt; only the first Command
// of each block is compared here, with the one before it.

// By Command, in order: what a one-by-one load gives it. Before objects
// were rebuilt from the archives ahead of it, StateChangesBefore Commands
// ahead of it changed state, and its family's handlers come after
// HandlersBefore others. Left unset when made (BulkPlace{} is all zero),
// for the array of them that PlanBulk fills on threads.
struct BulkPlace {
  uint32 Archive;
  uint32 Before;
  uint32 StateChangesBefore;
  uint32 HandlersBefore;
};

template <typename T>
using FilledOnThreads = std::vector<T, UninitialisedAllocator<T>>;

// A bulk registration's Commands and their places, and the totals of all
// the archives, which are the place after the last.
struct BulkPlan {
  FilledOnThreads<Command*> Commands;
  FilledOnThreads<BulkPlace> Places;
  BulkPlace Totals{};
  // Entries rebuilt into objects of other classes, dropped once the
  // Commands are registered.
  std::vector<uint32> Others;
};

// What a stretch of the entries adds to the place: looked at by the thread
// that checks the stretch, since the entries are in the caches of the
// threads that rebuilt them, and a walk of them all by one thread would
// wait for each line in turn.
struct StretchTotals {
  bool InBulk = true;
  uint32 Commands = 0;
  BulkPlace Adds{};
};

StretchTotals CheckAndCount(const std::vector<RebuiltArchive>& Rebuilt, size_t First,
                            size_t End) {
  const LessThanCharStringStruct Less;
  StretchTotals Stretch;
  for (size_t Index = First; Index < End; Index++) {
    const RebuiltArchive& Entry = Rebuilt[Index];
    if (Entry.HasChildren || Entry.Order == RebuiltArchive::NameOrder::kNotAfterEarlier) {
      Stretch.InBulk = false;
      return Stretch;
    }
    Stretch.Adds.Before += Entry.Made;
    if (Entry.Head == nullptr) continue;
    Stretch.Commands++;
    Stretch.Adds.HandlersBefore += uint32(Entry.Family.size());
    Stretch.Adds.StateChangesBefore += Entry.StateChanges;
    if (Entry.Order != RebuiltArchive::NameOrder::kUnchecked) continue;
    // The Command before it, past the entries of other classes.
    for (size_t Earlier = Index; Earlier-- > 0;) {
      if (const Command* EarlierPntr = Rebuilt[Earlier].Head) {
        if (!Less(EarlierPntr->Name(), Entry.Head->Name())) {
          Stretch.InBulk = false;
          return Stretch;
        }
        break;
      }
    }
  }
  return Stretch;
}

// The places of a stretch's Commands, from the place of its first entry.
void PlaceStretch(const std::vector<RebuiltArchive>& Rebuilt, size_t First, size_t End,
                  BulkPlace Next, size_t FirstCommand, BulkPlan* PlanPntr,
                  std::vector<uint32>* OthersPntr) {
  size_t Placed = FirstCommand;
  for (Next.Archive = uint32(First); Next.Archive < End; Next.Archive++) {
    const RebuiltArchive& Entry = Rebuilt[Next.Archive];
    if (Entry.Head != nullptr) {
      PlanPntr->Commands[Placed] = Entry.Head;
      PlanPntr->Places[Placed] = Next;
      Placed++;
      Next.HandlersBefore += uint32(Entry.Family.size());
      Next.StateChangesBefore += Entry.StateChanges;
    } else if (Entry.Object != nullptr) {
      OthersPntr->push_back(Next.Archive);
    }
    Next.Before += Entry.Made;
  }
}

// Whether the load is registered in bulk (see above), and if so its plan,
// both worked out on threads, a stretch of the entries each.
bool PlanBulk(const KalvaneApp& App, const std::vector<RebuiltArchive>& Rebuilt,
              BulkPlan* PlanPntr) {
  if (!App.m_CommandMap.empty()) return false;
  const unsigned Stretches = ThreadsFor(Rebuilt.size(), kArchivesPerThread);
  auto FirstOf = [&](unsigned Stretch) { return Rebuilt.size() * Stretch / Stretches; };

  // 1. Each stretch checked and counted.
  std::vector<StretchTotals> Totals(Stretches);
  ForEachSliceOnThreads(Stretches, [&](unsigned Stretch) {
    Totals[Stretch] = CheckAndCount(Rebuilt, FirstOf(Stretch), FirstOf(Stretch + 1));
  });

  // 2. Where each stretch starts.
  std::vector<BulkPlace> Starts(Stretches);
  std::vector<size_t> FirstCommands(Stretches);
  size_t Commands = 0;
  BulkPlace Next{};
  for (unsigned Stretch = 0; Stretch < Stretches; Stretch++) {
    const StretchTotals& Stretched = Totals[Stretch];
    if (!Stretched.InBulk) return false;
    Starts[Stretch] = Next;
    FirstCommands[Stretch] = Commands;
    Commands += Stretched.Commands;
    Next.Before += Stretched.Adds.Before;
    Next.StateChangesBefore += Stretched.Adds.StateChangesBefore;
    Next.HandlersBefore += Stretched.Adds.HandlersBefore;
  }
  if (Next.StateChangesBefore == 0) return false;
  Next.Archive = uint32(Rebuilt.size());
  PlanPntr->Totals = Next;

  // 3. Each stretch's places.
  PlanPntr->Commands.resize(Commands);
  PlanPntr->Places.resize(Commands);
  std::vector<std::vector<uint32>> Others(Stretches);
  ForEachSliceOnThreads(Stretches, [&](unsigned Stretch) {
    PlaceStretch(Rebuilt, FirstOf(Stretch), FirstOf(Stretch + 1), Starts[Stretch],
                 FirstCommands[Stretch], PlanPntr, &Others[Stretch]);
  });
  for (const std::vector<uint32>& StretchOthers : Others)
    PlanPntr->Others.insert(PlanPntr->Others.end(), StretchOthers.begin(), StretchOthers.end());
  return true;
}

// Registers the Commands of a load that PlanBulk planned as a one-by-one
// load does, in bulk: each is made ready and given the serials and tokens
// of its place on the thread that registers it, and the looper takes them
// and their Fields in one go.
void RegisterInBulk(KalvaneApp* AppPntr, std::vector<RebuiltArchive>& Rebuilt,
                    const BulkPlan& Plan, uint32 Total, int32 FirstToken) {
  // 1. The serials the state changes take, at once.
  const FilledOnThreads<Command*>& Commands = Plan.Commands;
  const FilledOnThreads<BulkPlace>& Places = Plan.Places;
  const int32 FirstLoopSerial = GetNextSerialNumber();
  if (Plan.Totals.StateChangesBefore > 0) SkipSerialNumbers(2 * Plan.Totals.StateChangesBefore - 1);

  // 2. Registered; on the way each Command is made ready with the serials
  // and tokens that RegisterRebuilt gives it, and its family's handlers
  // put in their places in the looper, each Command before its Fields, as
  // registering does.
  AppPntr->RegisterInOrder(Commands, [&](size_t Index) {
    if (Index + kFetchAhead < Places.size()) FetchAhead(Rebuilt[Places[Index + kFetchAhead].Archive]);
    const BulkPlace& Place = Places[Index];
    RebuiltArchive& Entry = Rebuilt[Place.Archive];
    Entry.Object.release();
    const bool Changed = Commands[Index]->TakeState(CS_READY_TO_RUN);
    const uint32 After = Total - Place.Before - Entry.Made;
    const int32 FirstSerial = Plus(FirstLoopSerial, 2 * Place.StateChangesBefore - After);
    for (size_t Member = 0; Member < Entry.Family.size(); Member++) {
      const PlacedObject& Placed = Entry.Family[Member];
      Placed.Object->SetToken(Plus(FirstToken, Place.Before + Placed.Place));
      Placed.Object->m_ChangeSerial = Changed && Placed.Object == Commands[Index]
                                          ? FirstSerial
                                          : Plus(FirstSerial, Placed.Place - Entry.Made);
      AppPntr->PlaceHandler(Placed.Object, Place.HandlersBefore + Member);
    }
  }, Plan.Totals.HandlersBefore);

  // 3. The objects of other classes are dropped.
  for (uint32 Other : Plan.Others) Rebuilt[Other].Object.reset();
}

}  // namespace

bool ArchivesReadable(const std::vector<std::string_view>& Archives) {
  std::atomic<bool> AllReadable{true};
  LargeArenas Arenas;
  ForEachIndexOnThreads(Archives.size(), ThreadsFor(Archives.size(), kArchivesPerThread),
                        [&](size_t Index) {
                          if (!Readable(Archives[Index])) AllReadable = false;
                        });
  return AllReadable;
}

RebuiltCommandList::RebuiltCommandList() = default;

RebuiltCommandList::~RebuiltCommandList() { FreeOnThreads(&m_Archives); }

void RebuiltCommandList::FreeHere() { std::vector<RebuiltArchive>().swap(m_Archives); }

bool RebuiltCommandList::Rebuild(const std::vector<std::string_view>& Archives) {
  m_Archives.resize(Archives.size());
  return RebuildTaking(ThreadsFor(Archives.size(), kArchivesPerThread), nullptr,
                       [&](size_t Index, std::string_view* BytesPntr) {
                         if (Index >= Archives.size()) return false;
                         *BytesPntr = Archives[Index];
                         return true;
                       });
}

bool RebuiltCommandList::RebuildAsFound(ItemsAsFound* FoundPntr, size_t Bytes,
                                        const std::function<void()>& Find) {
  FoundPntr->Tell = [this](size_t Count) { m_Archives.resize(Count); };
  return RebuildTaking(ThreadsFor(Bytes, kBytesPerThread), Find,
                       [&](size_t Index, std::string_view* BytesPntr) {
                         return FoundPntr->Take(Index, BytesPntr);
                       });
}

bool RebuiltCommandList::RebuildTaking(unsigned Threads, const std::function<void()>& Find,
                                       const TakeFunction& Take) {
  // 1. Each archive rebuilt as it is taken, blocks of them by each thread
  // in turn, while all read; no other thread builds handlers meanwhile.
  // Each thread counts the serials and tokens of all it rebuilds, and
  // takes as many of the shared counts once, as it ends.
  constexpr size_t kBlock = 64;
  std::atomic<size_t> Next{0};
  std::atomic<bool> AllReadable{true};
  const LessThanCharStringStruct Less;
  auto RebuildAllTaken = [&](const RebuildNotes& Notes) {
    for (size_t First = Next.fetch_add(kBlock);; First = Next.fetch_add(kBlock)) {
      const Command* EarlierPntr = nullptr;  // in the block
      for (size_t Index = First; Index < First + kBlock; Index++) {
        std::string_view Bytes;
        if (!AllReadable || !Take(Index, &Bytes)) return;
        RebuiltArchive& Entry = m_Archives[Index];
        Entry = ::Rebuild(Bytes, Notes);
        if (!Entry.Readable) AllReadable = false;
        if (Entry.Head == nullptr) continue;
        if (EarlierPntr != nullptr)
          Entry.Order = Less(EarlierPntr->Name(), Entry.Head->Name())
                            ? RebuiltArchive::NameOrder::kAfterEarlier
                            : RebuiltArchive::NameOrder::kNotAfterEarlier;
        EarlierPntr = Entry.Head;
      }
    }
  };
  std::vector<int32> FirstTokens(Threads, INT32_MAX);
  std::vector<uint32> Made(Threads, 0);
  {
    LargeArenas Arenas;
    ForEachSliceOnThreads(Threads, [&](unsigned Slice) {
      if (Slice == 0 && Find) Find();
      RebuildNotes Notes;
      {
        NotingRebuilds Noting(&Notes);
        RebuildAllTaken(Notes);
      }
      FirstTokens[Slice] = Notes.FirstToken;
      Made[Slice] = Notes.Made;
    });
  }
  m_Total = 0;
  for (uint32 ThreadMade : Made) m_Total += ThreadMade;
  m_FirstToken = *std::min_element(FirstTokens.begin(), FirstTokens.end());
  // 2. Or nothing is kept.
  if (!AllReadable) Discard();
  return AllReadable;
}

void RebuiltCommandList::Discard() {
  FreeOnThreads(&m_Archives);
  m_Archives.clear();
  GiveBackSerialNumbers(m_Total);
  LocalHandlerTokens::GiveBack(int32(m_Total));
  m_Total = 0;
}

void RebuiltCommandList::Register(KalvaneApp* AppPntr) {
  std::vector<RebuiltArchive>& Rebuilt = m_Archives;
  const uint32 Total = m_Total;
  const int32 FirstToken = m_FirstToken;
  // Registered in their order; objects of another class are dropped.
  AppPntr->DeferRelations();
  if (BulkPlan Plan; PlanBulk(*AppPntr, Rebuilt, &Plan)) {
    RegisterInBulk(AppPntr, Rebuilt, Plan, Total, FirstToken);
    AppPntr->ChangeHappened(false);
    // What is left of the entries, their notes above all, is freed with
    // the list, on several threads (for a large file, after the load).
    return;
  }
  uint32 Before = 0;
  for (size_t Index = 0; Index < Rebuilt.size(); Index++) {
    RebuiltArchive& Entry = Rebuilt[Index];
    if (Index + kFetchAhead < Rebuilt.size()) FetchAhead(Rebuilt[Index + kFetchAhead]);
    if (Command* CommandPntr = dynamic_cast<Command*>(Entry.Object.get())) {
      Entry.Object.release();
      RegisterRebuilt(AppPntr, CommandPntr, &Entry, Before, Total - Before - Entry.Made, FirstToken);
    }
    Entry.Object.reset();
    Before += Entry.Made;
  }
  AppPntr->ChangeHappened(false);
  FreeOnThreads(&Rebuilt);
  Rebuilt.clear();
}

void LoadCommandList(KalvaneApp* AppPntr, const std::vector<std::string_view>& Archives) {
  RebuiltCommandList Rebuilt;
  Rebuilt.Rebuild(Archives);
  Rebuilt.Register(AppPntr);
}
