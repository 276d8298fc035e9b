// The registry of all Commands, ordered by name without regard to letter
// case, the recomputing of their relations from the Triggers, and the
// application's change serial.

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "app/KalvaneApp.h"
#include "app/ModelVersion.h"
#include "util/IndexesOnThreads.h"

namespace {
// Whether the Trigger index holds the Command, by the name its Trigger gives.
bool IsIndexedByTrigger(const Command& Indexed) {
  return Indexed.m_TriggerType == TRG_NAMED_COMMAND && !Indexed.m_Trigger.empty();
}
// The Command of Commands (the registry's, in its order) named Name, or
// null. A Trigger mostly names a Command close to its own in name order,
// so the search starts at the Command at Near and widens by doubling
// steps: a few comparisons of names where a search of the registry from
// its top makes about twenty, each a Command elsewhere in memory.
Command* FindNear(const std::vector<Command*>& Commands, size_t Near, const char* Name) {
  const LessThanCharStringStruct Less;
  auto Before = [&](size_t Index) { return Less(Commands[Index]->Name(), Name); };
  // 1. The first Command not before Name lies in (Low, High]; Low may be
  // "before the first", -1.
  ptrdiff_t Low = -1, High = ptrdiff_t(Commands.size());
  if (Before(Near)) {
    Low = ptrdiff_t(Near);
    for (size_t Step = 1; Near + Step < Commands.size(); Step *= 2) {
      if (!Before(Near + Step)) {
        High = ptrdiff_t(Near + Step);
        break;
      }
      Low = ptrdiff_t(Near + Step);
    }
  } else {
    High = ptrdiff_t(Near);
    for (size_t Step = 1; Step <= Near; Step *= 2) {
      if (Before(Near - Step)) {
        Low = ptrdiff_t(Near - Step);
        break;
      }
      High = ptrdiff_t(Near - Step);
    }
  }
  // 2. Found between them, and it must bear the name.
  auto First = std::partition_point(Commands.begin() + (Low + 1), Commands.begin() + High,
                                    [&](const Command* Each) { return Less(Each->Name(), Name); });
  if (First == Commands.end() || Less(Name, (*First)->Name())) return nullptr;
  return *First;
}

// Whether a Command named Name can have the file name of a Command of
// another name: a name without the characters that sanitising replaces,
// the "-" it puts in their place and the "#" it puts before a name of dots
// only, and not of dots only, is its own file name, and the file name of
// no other name.
bool MaySharePaths(const char* Name) {
  if (Name == nullptr || Name[strspn(Name, ".")] == 0) return true;
  return strpbrk(Name, kFileNameUnsafeCharacters) != nullptr || strpbrk(Name, "-#") != nullptr;
}

// Fewer Commands than this a thread have their links recomputed by the
// loop thread alone.
constexpr size_t kCommandsPerFindingThread = 10000;
// Fewer links or subsidiaries than this a thread are made by the loop
// thread alone.
constexpr size_t kLinksPerThread = 2000;
// Fewer Commands than this a thread are registered in bulk by the loop
// thread alone.
constexpr size_t kCommandsPerSlice = 5000;
// A registering thread's share is cut into this many slices.
constexpr size_t kSlicesPerRegisteringThread = 4;
// Fewer Commands than this a thread are listed by the loop thread alone.
constexpr size_t kCommandsPerListingThread = 10000;
// How many Commands ahead of a walk their memory is asked for.
constexpr size_t kFetchAhead = 8;
}  // namespace

Command* KalvaneApp::InternalFindCommand(const char* NamePntr) const {
  if (NamePntr == nullptr) return nullptr;
  auto Iter = m_CommandMap.find(NamePntr);
  return Iter == m_CommandMap.end() ? nullptr : Iter->second;
}

bool KalvaneApp::DoesNamedCommandExist(const char* NamePntr) const {
  return InternalFindCommand(NamePntr) != nullptr;
}

bool KalvaneApp::IsRegistered(const Command* CommandPntr) const {
  return CommandPntr != nullptr && InternalFindCommand(CommandPntr->Name()) == CommandPntr;
}

bool KalvaneApp::IsRegisteredAs(const std::string& Name, const Command* CommandPntr) const {
  return InternalFindCommand(Name.c_str()) == CommandPntr;
}

Command* KalvaneApp::FindCommandSharingPaths(const char* NamePntr,
                                            const Command* ExceptPntr) const {
  auto Holds = [&](Command* CommandPntr) {
    return CommandPntr != nullptr && CommandPntr != ExceptPntr && CommandPntr->HasOwnStockPaths();
  };
  if (!MaySharePaths(NamePntr)) {
    // Only the Command of this very name, letter case and all, can hold it.
    Command* NamedPntr = InternalFindCommand(NamePntr);
    return NamedPntr != nullptr && strcmp(NamedPntr->Name(), NamePntr) == 0 && Holds(NamedPntr)
               ? NamedPntr
               : nullptr;
  }
  FileNamesIndexed();
  auto [First, Last] = m_CommandsByFileName.equal_range(SanitisedCommandName(NamePntr));
  for (auto Iter = First; Iter != Last; ++Iter)
    if (Holds(Iter->second)) return Iter->second;
  return nullptr;
}

unsigned KalvaneApp::RegistrySlices(size_t PerThread) const {
  return ThreadsFor(m_CommandMap.size(), PerThread);
}

void KalvaneApp::ForEachRegisteredOnThreads(
    unsigned Slices, const std::function<void(unsigned, size_t, Command*)>& Visit) {
  const std::vector<Command*>& Commands = CommandsInOrder();
  ForEachSliceOnThreads(Slices, [&](unsigned Slice) {
    const size_t End = Commands.size() * (Slice + 1) / Slices;
    for (size_t Index = Commands.size() * Slice / Slices; Index < End; Index++) {
      if (Index + kFetchAhead < End) __builtin_prefetch(Commands[Index + kFetchAhead]);
      Visit(Slice, Index, Commands[Index]);
    }
  });
}

std::vector<Command*> KalvaneApp::CommandsNamedWithAnyOf(const char* Characters) const {
  FileNamesIndexed();
  std::vector<Command*> Named;
  for (const auto& [FileName, CommandPntr] : m_CommandsByFileName)
    if (strpbrk(CommandPntr->Name(), Characters) != nullptr) Named.push_back(CommandPntr);
  std::sort(Named.begin(), Named.end(), ByName());
  return Named;
}

const std::vector<Command*>& KalvaneApp::CommandsInOrder() {
  if (m_CommandOrderVersion == m_CommandMapVersion) return m_CommandOrder;
  // Each thread lists a slice of the registry from its place (the order
  // statistics of the tree).
  const size_t Count = m_CommandMap.size();
  m_CommandOrder.resize(Count);
  const unsigned Slices = ThreadsFor(Count, kCommandsPerListingThread);
  ForEachSliceOnThreads(Slices, [&](unsigned Slice) {
    const size_t End = Count * (Slice + 1) / Slices;
    size_t Index = Count * Slice / Slices;
    if (Index == End) return;
    for (auto Entry = m_CommandMap.find_by_order(Index); Index < End; Index++, ++Entry)
      m_CommandOrder[Index] = Entry->second;
  });
  m_CommandOrderVersion = m_CommandMapVersion;
  return m_CommandOrder;
}

void KalvaneApp::InternalAddCommand(Command* CommandPntr) {
  InternalAddCommandGuts(CommandPntr, CommandPntr->Name(), 0);
  UpdateAncestry();
}

bool KalvaneApp::InternalAddCommandGuts(Command* CommandPntr, const char* AncestorName,
                                        int Depth) {
  // AncestorName may be this Command's own name storage, which the renaming
  // below replaces; its children are still named after the text passed in.
  std::string AncestorNameCopy(AncestorName != nullptr ? AncestorName : "");
  if (AncestorName != nullptr) AncestorName = AncestorNameCopy.c_str();

  // A subsidiary takes its name from the ancestor: "Ancestor.NNN.Model".
  if (CommandPntr->IsSubsidiary() && AncestorName != nullptr) {
    std::string ModelName = CommandPntr->UserDataGetString(kOriginalModelKey, "", 0);
    for (int SequenceNo = Depth; SequenceNo <= 999; SequenceNo++) {
      char Number[16];
      snprintf(Number, sizeof(Number), "%03d", SequenceNo);
      std::string Candidate = std::string(AncestorName) + "." + Number;
      if (!ModelName.empty()) Candidate += "." + ModelName;
      if (!DoesNamedCommandExist(Candidate.c_str())) {
        CommandPntr->SetName(Candidate.c_str());
        break;
      }
    }
    CommandPntr->UseParentNameAsTrigger();
  }

  // Registered unless the name has a holder: this very Command, or one to
  // replace.
  if (m_AddNesting == 0) m_FamilyBeingAdded.clear();
  if (Command* HolderPntr = Register(CommandPntr)) {
    if (HolderPntr == CommandPntr) return true;
    // Destroying a member of the family being added would pull it from
    // under the walk that is adding it, so the newcomer is refused.
    if (std::find(m_FamilyBeingAdded.begin(), m_FamilyBeingAdded.end(), HolderPntr) !=
        m_FamilyBeingAdded.end())
      return false;
    Unregister(m_CommandMap.find(HolderPntr->Name()), true);
    HolderPntr->AncestryReset();
    delete HolderPntr;
    Register(CommandPntr);
  }

  // Attach it to the loop, then its children.
  m_FamilyBeingAdded.push_back(CommandPntr);
  CommandPntr->AddToLooper(this);
  m_AddNesting++;
  CommandPntr->InternalAddChildren(AncestorName, Depth + 1);
  m_AddNesting--;
  return true;
}

void KalvaneApp::InternalRemoveCommand(Command* CommandPntr) {
  InternalRemoveCommandGuts(CommandPntr);
  UpdateAncestry();
}

void KalvaneApp::InternalRemoveCommandGuts(Command* CommandPntr) {
  auto Iter = m_CommandMap.find(CommandPntr->Name());
  if (Iter != m_CommandMap.end() && Iter->second == CommandPntr) {
    Unregister(Iter, false);
    CommandPntr->RemoveFromLooper();
    CommandPntr->InternalRemoveChildren();
    return;
  }
  char Text[1024];
  if (Iter == m_CommandMap.end())
    snprintf(Text, sizeof(Text),
             "Internal fault, trying to remove Command \"%s\" which isn't in the global list",
             CommandPntr->Name());
  else
    snprintf(Text, sizeof(Text),
             "Internal fault, while removing Command \"%s\", the global list has some other "
             "Command with the same name",
             CommandPntr->Name());
  DisplayErrorMessage(Text, B_BAD_INDEX, "InternalRemoveCommandGuts");
}

void KalvaneApp::DeleteAllCommands() {
  FileNamesIndexed();
  TriggersIndexed();
  // Links go first, so that no Command deletes its subsidiary children,
  // which are registry entries of their own.
  for (auto& [Name, CommandPntr] : m_CommandMap) {
    CommandPntr->AncestryReset();
    delete CommandPntr;
  }
  m_CommandMap.clear();
  m_CommandMapVersion++;
  m_CommandsByTrigger.clear();
  m_CommandsByFileName.clear();
  m_CronQueue.clear();
  m_CronDueAt.clear();
  m_PollSet.clear();
  m_AncestryChangedNames.clear();
}

Command* KalvaneApp::Register(Command* CommandPntr) {
  auto [Entry, Inserted] = m_CommandMap.insert({CommandPntr->Name(), CommandPntr});
  if (!Inserted) return Entry->second;
  m_CommandMapVersion++;
  // A load registers in name order, so the index takes the newcomer at
  // the end at once. The poll set it leaves to the first pulse after the
  // recomputation, which polls every Command.
  if (MaySharePaths(CommandPntr->Name())) {
    FileNamesIndexed();
    m_CommandsByFileName.emplace_hint(m_CommandsByFileName.end(),
                                      SanitisedCommandName(CommandPntr->Name()), CommandPntr);
  }
  if (m_RelationsDeferred) return nullptr;
  m_PollSet.insert(CommandPntr);
  IndexTrigger(CommandPntr);
  QueueCron(CommandPntr);
  m_AncestryChangedNames.emplace_back(CommandPntr->Name());
  return nullptr;
}

void KalvaneApp::RegisterInOrder(std::span<Command* const> Commands,
                                 const std::function<void(size_t)>& Prepare, size_t Handlers) {
  // 1. Side by side, each thread puts slices of the Commands in maps of
  // their own and works out the file names of those the index takes. A
  // thread takes the next slice as it is done with one, so that one held
  // up does not hold up the rest.
  MakeRoomForHandlers(Handlers);
  const size_t Count = Commands.size();
  const unsigned Threads = ThreadsFor(Count, kCommandsPerSlice);
  const size_t Slices = Threads == 1 ? 1 : Threads * kSlicesPerRegisteringThread;
  std::vector<CommandMap> SliceMaps(Slices);
  std::vector<std::vector<std::pair<std::string, Command*>>> SliceFileNames(Slices);
  auto BuildSlice = [&](size_t Slice) {
    for (size_t Index = Count * Slice / Slices; Index < Count * (Slice + 1) / Slices; Index++) {
      Command* CommandPntr = Commands[Index];
      Prepare(Index);
      SliceMaps[Slice].insert({CommandPntr->Name(), CommandPntr});
      if (MaySharePaths(CommandPntr->Name()))
        SliceFileNames[Slice].emplace_back(SanitisedCommandName(CommandPntr->Name()), CommandPntr);
    }
  };
  std::atomic<size_t> NextSlice{0};
  ForEachSliceOnThreads(Threads, [&](unsigned) {
    for (size_t Slice = NextSlice++; Slice < Slices; Slice = NextSlice++) BuildSlice(Slice);
  });

  // 2. The slices follow each other in name order, so each joins the
  // registry at its end without a comparison of names.
  for (CommandMap& SliceMap : SliceMaps) m_CommandMap.join(SliceMap);
  m_CommandMapVersion++;
  // Into an empty registry, the Commands are its order.
  if (m_CommandMap.size() == Count) {
    m_CommandOrder.assign(Commands.begin(), Commands.end());
    m_CommandOrderVersion = m_CommandMapVersion;
  }

  // 3. The file-name index is filled as Register fills it, Commands of one
  // file name in name order; for many, on a thread of its own, beside the
  // rest of the load, which waits for it last.
  FileNamesIndexed();
  size_t Indexed = 0;
  for (const auto& FileNames : SliceFileNames) Indexed += FileNames.size();
  auto IndexFileNames = [this, SliceFileNames = std::move(SliceFileNames)]() mutable {
    for (auto& FileNames : SliceFileNames)
      for (auto& [FileName, CommandPntr] : FileNames)
        m_CommandsByFileName.emplace_hint(m_CommandsByFileName.end(), std::move(FileName),
                                          CommandPntr);
  };
  if (Indexed < kCommandsPerSlice)
    IndexFileNames();
  else
    m_FileNaming = WorkBeside(std::move(IndexFileNames));
}

void KalvaneApp::FileNamesIndexed() const {
  m_FileNaming.Wait();
}

void KalvaneApp::TriggersIndexed() const {
  m_TriggerIndexing.Wait();
}

void KalvaneApp::DeferRelations() {
  m_RelationsDeferred = true;
}

void KalvaneApp::Unregister(CommandMap::iterator Entry, bool DetachChildren) {
  Command* CommandPntr = Entry->second;
  m_CommandMap.erase(Entry);
  m_CommandMapVersion++;
  if (MaySharePaths(CommandPntr->Name())) {
    FileNamesIndexed();
    auto [First, Last] =
        m_CommandsByFileName.equal_range(SanitisedCommandName(CommandPntr->Name()));
    for (auto Iter = First; Iter != Last; ++Iter)
      if (Iter->second == CommandPntr) {
        m_CommandsByFileName.erase(Iter);
        break;
      }
  }
  UnindexTrigger(CommandPntr);
  UnqueueCron(CommandPntr);
  m_PollSet.erase(CommandPntr);
  if (!m_RelationsDeferred) m_AncestryChangedNames.emplace_back(CommandPntr->Name());
  // A parent that left with its family keeps its subsidiaries listed.
  Command* ParentPntr = CommandPntr->m_CommandParent;
  if (IsRegistered(ParentPntr)) {
    std::vector<Command*>& Siblings = ParentPntr->m_CommandChildren;
    Siblings.erase(std::remove(Siblings.begin(), Siblings.end(), CommandPntr), Siblings.end());
  }
  if (DetachChildren)
    for (Command* ChildPntr : CommandPntr->m_CommandChildren) ChildPntr->m_CommandParent = nullptr;
}

void KalvaneApp::IndexTrigger(Command* CommandPntr) {
  if (!IsIndexedByTrigger(*CommandPntr)) return;
  TriggersIndexed();
  CommandPntr->m_TriggerIndexKey = CommandPntr->m_Trigger;
  // In a library in name order, the Commands that name another mostly
  // follow the one they name.
  m_CommandsByTrigger.emplace_hint(m_CommandsByTrigger.end(), CommandPntr->m_TriggerIndexKey,
                                   CommandPntr);
}

void KalvaneApp::UnindexTrigger(Command* CommandPntr) {
  if (CommandPntr->m_TriggerIndexKey.empty()) return;
  TriggersIndexed();
  auto [First, Last] = m_CommandsByTrigger.equal_range(CommandPntr->m_TriggerIndexKey);
  for (auto Iter = First; Iter != Last; ++Iter)
    if (Iter->second == CommandPntr) {
      m_CommandsByTrigger.erase(Iter);
      break;
    }
  CommandPntr->m_TriggerIndexKey.clear();
}

void KalvaneApp::RecalculateAncestry() {
  TriggersIndexed();
  m_CommandsByTrigger.clear();
  m_AncestryChangedNames.clear();
  m_RelationsDeferred = false;
  m_PollEveryCommandNext = true;
  // Deleting orphans at the end changes the registry, not this list.
  const std::vector<Command*>& Commands = CommandsInOrder();

  // 1. Side by side, each Command's links are cut and its parent found
  // near it in name order: each thread changes only its own Commands and
  // only reads the others' names. Each takes the key the Trigger index
  // will hold for it, and what each is, is noted on the way, so that the
  // steps after it need not look at every Command again.
  enum : uint8 { kIndexed = 1, kCron = 2, kSubsidiary = 4 };
  std::vector<Command*> Parents(Commands.size());
  std::vector<uint8> Kinds(Commands.size());
  ForEachIndexOnThreads(Commands.size(), ThreadsFor(Commands.size(), kCommandsPerFindingThread),
                        [&](size_t Index) {
                          Command* CommandPntr = Commands[Index];
                          CommandPntr->AncestryReset();
                          const bool Indexed = IsIndexedByTrigger(*CommandPntr);
                          if (Indexed)
                            CommandPntr->m_TriggerIndexKey = CommandPntr->m_Trigger;
                          else
                            CommandPntr->m_TriggerIndexKey.clear();
                          if (CommandPntr->m_TriggerType == TRG_NAMED_COMMAND)
                            Parents[Index] =
                                FindNear(Commands, Index, CommandPntr->m_Trigger.c_str());
                          Kinds[Index] = (Indexed ? kIndexed : 0) |
                                         (CommandPntr->m_TriggerType == TRG_CRON ? kCron : 0) |
                                         (CommandPntr->IsSubsidiary() ? kSubsidiary : 0);
                        });
  auto OfKind = [&](uint8 Kind) {
    std::vector<Command*> Chosen;
    for (size_t Index = 0; Index < Commands.size(); Index++)
      if (Kinds[Index] & Kind) Chosen.push_back(Commands[Index]);
    return Chosen;
  };

  // 2. The Trigger index, the cron queue and the links to the parents are
  // apart from each other, so in a large registry the index and the queue
  // are made side by side on kept threads, each in name order as the
  // Commands were registered, while the links are made here and the load
  // goes on; whatever uses either waits for them first (TriggersIndexed).
  // The index reads only the keys taken above, the queue only the
  // pointers, and whatever changes a key or a queued Command waits.
  auto IndexTriggers = [this, Indexed = OfKind(kIndexed)] {
    for (size_t At = 0; At < Indexed.size(); At++) {
      if (At + kFetchAhead < Indexed.size())
        __builtin_prefetch(&Indexed[At + kFetchAhead]->m_TriggerIndexKey);
      m_CommandsByTrigger.emplace_hint(m_CommandsByTrigger.end(), Indexed[At]->m_TriggerIndexKey,
                                       Indexed[At]);
    }
  };
  auto QueueCrons = [this, Crons = OfKind(kCron)]() mutable { QueueAllCronDue(std::move(Crons)); };
  if (Commands.size() < kCommandsPerFindingThread) {
    IndexTriggers();
    QueueCrons();
  } else {
    m_TriggerIndexing = WorkBeside([IndexTriggers = std::move(IndexTriggers),
                                    QueueCrons = std::move(QueueCrons)]() mutable {
      ForEachSliceOnThreads(2, [&](unsigned Slice) { Slice == 0 ? IndexTriggers() : QueueCrons(); });
    });
  }

  // 3. The links, side by side: each parent's children are listed by one
  // thread, in the order of the registry, each thread taking the parents
  // whose addresses fall in its slice.
  std::vector<size_t> Linked;
  for (size_t Index = 0; Index < Commands.size(); Index++)
    if (Parents[Index] != nullptr) Linked.push_back(Index);
  const unsigned Slices = ThreadsFor(Linked.size(), kLinksPerThread);
  auto SliceOf = [&](const Command* ParentPntr) {  // spread whatever the addresses' steps
    return unsigned((reinterpret_cast<uintptr_t>(ParentPntr) * 0x9E3779B97F4A7C15ull) >> 40) %
           Slices;
  };
  ForEachSliceOnThreads(Slices, [&](unsigned Slice) {
    for (size_t Index : Linked)
      if (SliceOf(Parents[Index]) == Slice) Commands[Index]->AncestryUpdateParent(Parents[Index]);
  });

  // 4. The subsidiaries' ancestors follow from the links alone, so they
  // are found while the index and the queue may still be being made;
  // deleting an orphan needs both whole.
  const std::vector<Command*> Subsidiaries = OfKind(kSubsidiary);
  if (!UpdateAncestorsUpToAnOrphan(Subsidiaries)) {
    TriggersIndexed();
    // The passes by name take over from the start, updating those ahead of
    // the orphan once more, which changes nothing.
    std::set<std::string, LessThanCharStringStruct> Names;
    for (Command* SubsidiaryPntr : Subsidiaries)
      Names.emplace_hint(Names.end(), SubsidiaryPntr->Name());
    UpdateSubsidiaryAncestors(Names);
  }
  m_AncestryChangedNames.clear();
}

bool KalvaneApp::UpdateAncestorsUpToAnOrphan(const std::vector<Command*>& Subsidiaries) {
  const int MaximumDepth = static_cast<int>(m_CommandMap.size());
  // 1. Side by side, each subsidiary's ancestor, found by reading the links
  // alone. When every one has an ancestor that is not also its child, each
  // takes its own, which changes no link, so the order does not matter.
  std::vector<Command*> Ancestors(Subsidiaries.size());
  std::atomic<bool> EachPlain{true};
  const unsigned Threads = ThreadsFor(Subsidiaries.size(), kLinksPerThread);
  ForEachIndexOnThreads(Subsidiaries.size(), Threads, [&](size_t Index) {
    Ancestors[Index] = Subsidiaries[Index]->NonSubsidiaryAncestor(MaximumDepth);
    if (Ancestors[Index] == nullptr || Subsidiaries[Index]->HasChild(Ancestors[Index]))
      EachPlain = false;
  });
  if (EachPlain) {
    ForEachIndexOnThreads(Subsidiaries.size(), Threads, [&](size_t Index) {
      Subsidiaries[Index]->m_CommandAncestor = Ancestors[Index];
    });
    return true;
  }

  // 2. Else one by one in name order, as each cut link and each orphan
  // changes what those after it find.
  for (Command* CommandPntr : Subsidiaries) {
    if (CommandPntr->NonSubsidiaryAncestor(MaximumDepth) == nullptr) return false;
    CommandPntr->AncestryUpdateAncestry(MaximumDepth);
  }
  return true;
}

void KalvaneApp::RelinkParent(Command* CommandPntr) {
  if (Command* OldParentPntr = CommandPntr->m_CommandParent) {
    std::vector<Command*>& Siblings = OldParentPntr->m_CommandChildren;
    Siblings.erase(std::remove(Siblings.begin(), Siblings.end(), CommandPntr), Siblings.end());
  }
  CommandPntr->m_CommandParent = nullptr;
  if (CommandPntr->m_TriggerType == TRG_NAMED_COMMAND)
    CommandPntr->m_CommandParent = InternalFindCommand(CommandPntr->m_Trigger.c_str());
  if (CommandPntr->m_CommandParent == nullptr) return;
  // A family that travelled back into the registry may list it already.
  std::vector<Command*>& Children = CommandPntr->m_CommandParent->m_CommandChildren;
  Children.erase(std::remove(Children.begin(), Children.end(), CommandPntr), Children.end());
  auto Place = std::lower_bound(Children.begin(), Children.end(), CommandPntr,
                                [](const Command* A, const Command* B) {
                                  return strcasecmp(A->Name(), B->Name()) < 0;
                                });
  Children.insert(Place, CommandPntr);
}

void KalvaneApp::UpdateAncestry(Command* CommandPntr) {
  if (CommandPntr != nullptr) m_AncestryChangedNames.emplace_back(CommandPntr->Name());
  if (m_AncestryChangedNames.empty()) return;
  std::vector<std::string> Names;
  Names.swap(m_AncestryChangedNames);

  // The Commands whose parent may have changed: those registered under a
  // changed name, and those whose Trigger names one.
  std::vector<Command*> Relink;
  TriggersIndexed();
  for (const std::string& Name : Names) {
    if (Command* Holder = InternalFindCommand(Name.c_str())) Relink.push_back(Holder);
    auto [First, Last] = m_CommandsByTrigger.equal_range(Name);
    for (auto Iter = First; Iter != Last; ++Iter) Relink.push_back(Iter->second);
  }
  std::sort(Relink.begin(), Relink.end());
  Relink.erase(std::unique(Relink.begin(), Relink.end()), Relink.end());

  // Their subsidiaries, the subsidiaries below them (whose ancestor is
  // found through them) and new subsidiary parents (which may now have
  // their ancestor as a child) are checked again.
  std::set<std::string, LessThanCharStringStruct> Subsidiaries;
  for (Command* Relinked : Relink) {
    UnindexTrigger(Relinked);
    IndexTrigger(Relinked);
    QueueCron(Relinked);
    RelinkParent(Relinked);
    if (!Relinked->IsSubsidiary()) Relinked->m_CommandAncestor = nullptr;
    Command* ParentPntr = Relinked->m_CommandParent;
    if (ParentPntr != nullptr && ParentPntr->IsSubsidiary()) Subsidiaries.emplace(ParentPntr->Name());
  }
  std::vector<Command*> Below(Relink);
  std::set<Command*> Walked(Relink.begin(), Relink.end());
  while (!Below.empty()) {
    Command* WalkPntr = Below.back();
    Below.pop_back();
    if (WalkPntr->IsSubsidiary()) Subsidiaries.emplace(WalkPntr->Name());
    for (Command* ChildPntr : WalkPntr->m_CommandChildren)
      if (ChildPntr->IsSubsidiary() && Walked.insert(ChildPntr).second) Below.push_back(ChildPntr);
  }
  UpdateSubsidiaryAncestors(Subsidiaries);
}

void KalvaneApp::UpdateSubsidiaryAncestors(
    std::set<std::string, LessThanCharStringStruct>& Names) {
  // Orphaned subsidiaries are destroyed; their subsidiary children then
  // become orphans in turn, so the pass starts again after each one.
  bool Restart = true;
  while (Restart) {
    Restart = false;
    const int MaximumDepth = static_cast<int>(m_CommandMap.size());
    for (auto Name = Names.begin(); Name != Names.end(); ++Name) {
      Command* CommandPntr = InternalFindCommand(Name->c_str());
      if (CommandPntr == nullptr || !CommandPntr->IsSubsidiary()) continue;
      std::vector<Command*> Children = CommandPntr->m_CommandChildren;
      if (CommandPntr->AncestryUpdateAncestry(MaximumDepth)) continue;
      Command* OrphanPntr = CommandPntr;
      char Text[200];
      snprintf(Text, sizeof(Text),
               "Deleting unexpectedly orphaned subsidiary Command named \"%s\"",
               OrphanPntr->Name());
      DisplayErrorMessage(Text, B_MISMATCHED_VALUES, "RecalculateAncestry");
      FamilyDeleted(*OrphanPntr);
      Names.erase(Name);
      for (Command* ChildPntr : Children)
        if (ChildPntr->IsSubsidiary()) Names.emplace(ChildPntr->Name());
      InternalRemoveCommandGuts(OrphanPntr);
      delete OrphanPntr;
      ChangeHappened(true);
      Restart = true;
      break;
    }
  }
  // The deletions above are settled here, not left for the next update.
  m_AncestryChangedNames.clear();
}

void KalvaneApp::ChangeHappened(bool SettingsAffected) {
  m_ChangeSerial = GetNextSerialNumber();
  if (SettingsAffected) g_SettingsNeedSaving = true;
}
