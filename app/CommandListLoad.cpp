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
#include "app/MessageReader.h"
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

struct RebuiltArchive {
  std::unique_ptr<BArchivable> Object;
  RebuildNotes Notes;
};

RebuiltArchive Rebuild(std::string_view Bytes) {
  RebuiltArchive Rebuilt;
  NotingRebuilds Noting(&Rebuilt.Notes);
  BMessage Archive;
  if (BMessageReader::ReadInto(&Archive, Bytes.data(), Bytes.size(),
                               BMessageReader::kNestedAlreadyRead) == B_OK)
    Rebuilt.Object.reset(instantiate_object(&Archive));
  std::sort(Rebuilt.Notes.Serials.begin(), Rebuilt.Notes.Serials.end());
  return Rebuilt;
}

// The head and its subsidiary descendants, each before its children.
template <typename UseFunction>
void ForEachMember(Command* HeadPntr, UseFunction Use) {
  Use(HeadPntr);
  for (Command* ChildPntr : HeadPntr->m_CommandChildren)
    if (ChildPntr->IsSubsidiary()) ForEachMember(ChildPntr, Use);
}

// Where an object stood among those rebuilt from its archive: threads take
// serials in the order they construct.
size_t PlaceOf(const BaseChangeScriptable& Object, const RebuildNotes& Notes) {
  return size_t(std::lower_bound(Notes.Serials.begin(), Notes.Serials.end(), Object.GetSerial()) -
                Notes.Serials.begin());
}

int32 Plus(int32 Serial, uint32 Step) { return int32(uint32(Serial) + Step); }

// Registers the family rebuilt from one archive as a one-by-one load does,
// and gives its objects what that load would have: Before objects were
// rebuilt from the archives ahead of it, After from those behind it, and
// the first of them took FirstToken.
void RegisterRebuilt(KalvaneApp* AppPntr, Command* HeadPntr, const RebuildNotes& Notes,
                     uint32 Before, uint32 After, int32 FirstToken) {
  // 1. Registered (which takes no serial) and joined to the looper, each
  // object with the token of its place.
  if (!AppPntr->InternalAddCommandGuts(HeadPntr, nullptr, 0)) {
    delete HeadPntr;  // refused, so still ours
    return;
  }
  std::vector<std::pair<Field*, size_t>> FieldPlaces;
  std::vector<Command*> Members;
  ForEachMember(HeadPntr, [&](Command* MemberPntr) {
    Members.push_back(MemberPntr);
    MemberPntr->SetToken(Plus(FirstToken, Before + uint32(PlaceOf(*MemberPntr, Notes))));
    for (auto& [Name, FieldPntr] : MemberPntr->m_FieldMap) {
      size_t Place = PlaceOf(*FieldPntr, Notes);
      FieldPntr->SetToken(Plus(FirstToken, Before + uint32(Place)));
      FieldPlaces.emplace_back(FieldPntr, Place);
    }
    MemberPntr->AddFieldsToLooper();
  });

  // 2. Ready to run: the head's first serial here is the one a one-by-one
  // load gives it, but for the serials that the archives behind it took
  // ahead of it. A Field's serial is that of its place in the rebuild
  // just before.
  HeadPntr->SetStateRecursive(CS_READY_TO_RUN);
  const uint32 Made = uint32(Notes.Serials.size());
  const int32 FirstLoopSerial = Plus(HeadPntr->GetSerial(), -After);
  for (auto& [FieldPntr, Place] : FieldPlaces)
    FieldPntr->m_ChangeSerial = Plus(FirstLoopSerial, uint32(Place) - Made);
  for (Command* MemberPntr : Members) MemberPntr->m_ChangeSerial = Plus(MemberPntr->GetSerial(), -After);
}

}  // namespace

bool ArchivesReadable(const std::vector<std::string_view>& Archives) {
  std::atomic<bool> Readable{true};
  LargeArenas Arenas;
  ForEachIndexOnThreads(Archives.size(), ThreadsFor(Archives.size(), kArchivesPerThread),
                        [&](size_t Index) {
                          if (BMessageReader(Archives[Index].data(), Archives[Index].size(), 1)
                                  .Read(nullptr) != B_OK)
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
    Total += uint32(Entry.Notes.Serials.size());
    FirstToken = std::min(FirstToken, Entry.Notes.FirstToken);
  }

  // 2. Registered in their order; objects of another class are dropped.
  AppPntr->DeferRelations();
  uint32 Before = 0;
  for (RebuiltArchive& Entry : Rebuilt) {
    const uint32 Made = uint32(Entry.Notes.Serials.size());
    if (Command* CommandPntr = dynamic_cast<Command*>(Entry.Object.get())) {
      Entry.Object.release();
      RegisterRebuilt(AppPntr, CommandPntr, Entry.Notes, Before, Total - Before - Made, FirstToken);
    }
    Entry.Object.reset();
    Before += Made;
  }
  AppPntr->ChangeHappened(false);
}
