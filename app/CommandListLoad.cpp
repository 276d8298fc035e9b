// Loading the Commands of a settings file: the archives are rebuilt side
// by side, then registered by the loop thread in their order. Only the
// serial counter and the handler tokens are shared by the rebuilding
// threads (the archive constructors touch nothing else outside their
// objects, and must keep so); what each object takes of them is put right
// as it is registered.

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

namespace {

// Fewer archives than this a thread are rebuilt by the loop thread alone.
constexpr size_t kArchivesPerThread = 2000;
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

struct RebuiltArchive {
  std::unique_ptr<BArchivable> Object;
  uint32 Made = 0;  // objects rebuilt, kept or destroyed since
  int32 FirstToken = INT32_MAX;
  // A Command's members and their Fields, noted by the thread that made
  // them, whose memory they are still in.
  std::vector<PlacedObject> Family;
  bool HasChildren = false;
};

// The members of the family and their Fields, each at its place: its
// serial, while the rebuilding thread counts the archive's serials.
std::vector<PlacedObject> PlacedFamily(Command* HeadPntr, const RebuildNotes& Notes) {
  std::vector<PlacedObject> Family;
  Family.reserve(Notes.Made);  // every object kept, and more
  auto Place = [&](BaseChangeScriptable* Object, bool IsField) {
    Family.push_back({Object, uint32(Object->GetSerial()), IsField});
  };
  ForEachMember(HeadPntr, [&](Command* MemberPntr) {
    Place(MemberPntr, false);
    for (auto& [Name, FieldPntr] : MemberPntr->m_FieldMap) Place(FieldPntr, true);
  });
  return Family;
}

RebuiltArchive Rebuild(std::string_view Bytes) {
  RebuiltArchive Rebuilt;
  RebuildNotes Notes;
  {
    NotingRebuilds Noting(&Notes);
    BMessage Archive;
    if (!RebuildFromArchiveBytes(Bytes, &Rebuilt.Object) &&
        BMessageReader::ReadInto(&Archive, Bytes.data(), Bytes.size(),
                                 BMessageReader::kNestedAlreadyRead) == B_OK)
      Rebuilt.Object.reset(instantiate_object(&Archive));
  }
  Rebuilt.Made = Notes.Made;
  Rebuilt.FirstToken = Notes.FirstToken;
  if (Command* HeadPntr = dynamic_cast<Command*>(Rebuilt.Object.get())) {
    Rebuilt.HasChildren = !HeadPntr->m_CommandChildren.empty();
    Rebuilt.Family = PlacedFamily(HeadPntr, Notes);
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

}  // namespace

bool ArchivesReadable(const std::vector<std::string_view>& Archives) {
  std::atomic<bool> Readable{true};
  LargeArenas Arenas;
  ForEachIndexOnThreads(Archives.size(), ThreadsFor(Archives.size(), kArchivesPerThread),
                        [&](size_t Index) {
                          const std::string_view Bytes = Archives[Index];
                          if (!ReadsThroughWhereItLies(Bytes, 1) &&
                              BMessageReader(Bytes.data(), Bytes.size(), 1).Read(nullptr) != B_OK)
                            Readable = false;
                        });
  return Readable;
}

void LoadCommandList(KalvaneApp* AppPntr, const std::vector<std::string_view>& Archives) {
  // 1. Every archive rebuilt; no other thread builds handlers meanwhile.
  std::vector<RebuiltArchive> Rebuilt(Archives.size());
  {
    LargeArenas Arenas;
    ForEachIndexOnThreads(Archives.size(), ThreadsFor(Archives.size(), kArchivesPerThread),
                          [&](size_t Index) { Rebuilt[Index] = Rebuild(Archives[Index]); });
  }
  uint32 Total = 0;
  int32 FirstToken = INT32_MAX;
  for (const RebuiltArchive& Entry : Rebuilt) {
    Total += Entry.Made;
    FirstToken = std::min(FirstToken, Entry.FirstToken);
  }

  // 2. Registered in their order; objects of another class are dropped.
  AppPntr->DeferRelations();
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
}
