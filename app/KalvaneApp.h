// KalvaneApp: the application object. Owns the Command registry and the
// Models; its loop thread does all of the system's work.
#pragma once

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/Application.h"
#include "app/HeapHugePages.h"
#include "app/HeldRequests.h"
#include "app/Message.h"
#include "app/RunningGroups.h"
#include "exec/CommandLog.h"
#include "exec/OutputWindow.h"
#include "exec/RunHistory.h"
#include "model/Command.h"
#include "model/LessThanCharStringStruct.h"
#include "scripting/StatusSuiteCache.h"
#include "util/IndexesOnThreads.h"
#include "util/LocalTimeCache.h"

// The registry: the key is each Command's own name storage (Name()). A
// balanced tree in name order whose nodes also count their subtrees, so
// find_by_order gives the Command at an index in O(log n); it is the
// registry itself, so every add and removal keeps the counts current.
typedef __gnu_pbds::tree<const char*, Command*, LessThanCharStringStruct, __gnu_pbds::rb_tree_tag,
                         __gnu_pbds::tree_order_statistics_node_update>
    CommandMap;
// Registered Commands with a named Trigger, by the name it gives (see
// Command::m_TriggerIndexKey).
typedef std::multimap<std::string, Command*, LessThanCharStringStruct> TriggerIndex;
// The Models: the key points at the "_name" string inside each message.
typedef std::map<const char*, BMessage*, LessThanCharStringStruct> ModelMap;

class KalvaneApp : public BApplication {
 public:
  // Defined in app/KalvaneApp.cpp.
  KalvaneApp();
  ~KalvaneApp() override;

  // --- scripting ----------------------------------------------------------
  // Defined in scripting/AppMessageReceived.cpp, scripting/ResolveSpecifier.cpp
  // and scripting/SupportedSuites.cpp.
  void MessageReceived(BMessage* MessagePntr) override;
  BHandler* ResolveSpecifier(BMessage* MessagePntr, int32 Index, BMessage* SpecifierMsgPntr,
                             int32 SpecificationKind, const char* PropertyNamePntr) override;
  status_t GetSupportedSuites(BMessage* MessagePntr) override;

  // --- the loop -----------------------------------------------------------
  // Defined in app/KalvaneApp.cpp, but for the getters written here.
  // Quit requests start the shutdown countdown; everything else goes on.
  void DispatchMessage(BMessage* MessagePntr, BHandler* TargetPntr) override;
  void Pulse() override;
  // The pulse's polls at the given local time, read when the monotonic
  // clock showed SystemTime (in app/KalvaneApp.cpp).
  void PollCommands(const tm& LocalTime, bigtime_t SystemTime = system_time());
  void ReadyToRun() override;
  void AboutRequested() override;

  const std::string& GetSettingsDirectory() const { return m_SettingsDirectoryPath; }
  const std::string& GetUserSpecifiedTemporaryDirectory() const {
    return m_UserSpecifiedTemporaryDirectory;
  }

  // --- the registry -------------------------------------------------------
  // Defined in app/CommandRegistry.cpp.
  Command* InternalFindCommand(const char* NamePntr) const;
  bool DoesNamedCommandExist(const char* NamePntr) const;
  // The Command other than ExceptPntr whose own stock paths (log file, work
  // directory) a Command named NamePntr would share, or null.
  Command* FindCommandSharingPaths(const char* NamePntr, const Command* ExceptPntr) const;
  void InternalAddCommand(Command* CommandPntr);
  // False when the Command was refused because its name is held by another
  // member of the family being added; the caller then still owns it.
  bool InternalAddCommandGuts(Command* CommandPntr, const char* AncestorName, int Depth);
  // A load's lone Commands, in strictly ascending name order, into the
  // empty registry while the relations are deferred: what Register would
  // do for each, in bulk, on several threads. Each Command is first handed
  // to Prepare, by its index, on the thread that registers it, which puts
  // its share of the Handlers that the looper makes room for in their
  // places (BLooper::PlaceHandler).
  void RegisterInOrder(std::span<Command* const> Commands,
                       const std::function<void(size_t)>& Prepare, size_t Handlers);
  void InternalRemoveCommand(Command* CommandPntr);
  void InternalRemoveCommandGuts(Command* CommandPntr);
  void DeleteAllCommands();
  // Waits until the file-name index that a bulk registration fills is
  // whole.
  void FileNamesIndexed() const;
  // Waits until the Trigger index and the cron queue that the relations of
  // a large registry make beside are whole.
  void TriggersIndexed() const;
  // A fresh application serial; SettingsAffected also marks a save.
  void ChangeHappened(bool SettingsAffected);
  // Recomputes every parent, child and ancestor link from the Triggers.
  void RecalculateAncestry();
  // Until the next RecalculateAncestry, which makes them anew, registering
  // and unregistering leave the Trigger index, the cron queue and the
  // names for UpdateAncestry alone: a load defers them so.
  void DeferRelations();
  // Recomputes the links that the registry changes since the last
  // recomputation can have changed, with the same outcome as
  // RecalculateAncestry when Triggers and flags changed only through
  // scripting. CommandPntr, when not null, is a registered Command whose
  // Trigger or Subsidiary flag has just changed.
  void UpdateAncestry(Command* CommandPntr = nullptr);
  // The Command may have poll work from now on (a run started, a state or
  // Trigger flag set): the next pulses poll it until it has none.
  void WantsPoll(Command* CommandPntr);

  // How many slices of the registry are worth a thread each, each of at
  // least PerThread Commands (see ThreadsFor).
  unsigned RegistrySlices(size_t PerThread) const;
  // Calls Visit(Slice, Index, CommandPntr) once for every registered
  // Command, Index being its place in name order: each of the Slices
  // slices is taken in name order by a thread of its own, slice 0 by the
  // calling thread. Visit must only read what other slices' Commands share.
  void ForEachRegisteredOnThreads(
      unsigned Slices, const std::function<void(unsigned, size_t, Command*)>& Visit);
  // The registered Commands with any of Characters in their names, in name
  // order. Characters must be among those that sanitising replaces: only
  // the file-name index is looked at.
  std::vector<Command*> CommandsNamedWithAnyOf(const char* Characters) const;
  // The registered Commands in name order (see m_CommandOrder). It stays
  // as it is until the next call, whatever the registry does meanwhile.
  const std::vector<Command*>& CommandsInOrder();

  // Whether this very Command is in the registry; O(log n).
  bool IsRegistered(const Command* CommandPntr) const;
  // The same for a Command that an operation may have destroyed, by the
  // name it had: only the pointer is compared, never followed.
  bool IsRegisteredAs(const std::string& Name, const Command* CommandPntr) const;

  // --- settings -----------------------------------------------------------
  // Defined in app/Settings.cpp; LoadSaveSettingsFile in app/SettingsFile.cpp.
  status_t LoadSaveSettings(bool DoLoad);
  // A save in steps, which a background save runs apart: the settings
  // folder is made when missing and the settings file's path found (where
  // a symbolic link leads); the ".new" file beside it is written and
  // synced; then it takes the file's place, or the failure is reported.
  // *SavedSinceLoadPntr is the flag of m_SettingsSavedSinceLoad's meaning
  // that the save reads and sets.
  status_t PrepareSettingsSave(std::string* SettingsPathPntr);
  status_t WriteNewSettingsFile(const std::string& SettingsPath);
  status_t FinishSettingsSave(status_t Status, const std::string& SettingsPath,
                              bool* SavedSinceLoadPntr);
  // Defined in app/SettingsBackgroundSave.cpp. The pulse's save: a library
  // of m_LeastCommandsForBackgroundSave Commands or more is saved whole by
  // a forked child (it renames the file and reports its failures), so the
  // loop goes on serving requests; the pulse reaps it. With Kill, the
  // child is ended and reaped at once, and its save counts as failed.
  void SaveSettingsAtPulse();
  void ReapBackgroundSave(bool Kill);
  // Takes the settings folder's single-launch lock (see SettingsDirectory.h).
  status_t LockSettingsDirectory();
  // Brings the record of running process groups up to date (see
  // RunningGroups.h); only the instance holding the lock keeps one.
  void RecordRunningGroups();
  status_t LoadSaveSettingsFile(bool DoLoad, bool JustModels, const char* DirectoryPath,
                                const char* FileName);
  void DefaultSettings();
  // Leaves Dispose to run once the load has ended, on a thread beside the
  // loop, which a pulse's save waits for before it forks: giving back what a large
  // settings file's reading left (its mapping, above all) takes
  // milliseconds that nothing waits for, and beside the load it would slow
  // the load's own threads.
  void DisposeAfterTheLoad(std::function<void()> Dispose);

  // --- the Commands' files -------------------------------------------------
  // Defined in app/StockFilesUpgrade.cpp. At start: the log and work folders
  // are made private, and files that older versions kept under another
  // file name of their Command move to the present one; standard error
  // says what was changed.
  void UpgradeStockFiles();

  // --- run records: history, Output windows, held Changes requests ------------
  // Loads the settings and reads the history file side by side (the file
  // is scanned on a thread of its own while the library loads), then
  // forgets the runs of Commands that no longer exist.
  void LoadSettingsAndRunHistory();
  void RunStarted(Command& Started);
  void RunEnded(Command& Ended);
  // Text that Owner's log received.
  void LogReceived(Command& Owner, const char* Text, int32 Length);
  // A Command shares its fate with its subsidiary descendants, whose names
  // follow its own. FamilyNames: each member and its name, the head first,
  // every member after its parent. FamilyRenamed, after a rename: the
  // records of each member whose name changed follow it. Head may also be
  // the copy a cancelled edit brought back; its members are then matched
  // to Before's in order, when the edit left as many. FamilyDeleted,
  // before the deletion, drops the records of them all.
  typedef std::vector<std::pair<const Command*, std::string>> FamilyNameList;
  FamilyNameList FamilyNames(const Command& Head) const;
  void FamilyRenamed(const Command& Head, const FamilyNameList& Before);
  void FamilyDeleted(const Command& Head);
  // Null for a Command whose log has received nothing since start-up.
  const OutputWindow* FindOutputWindow(const char* Name) const;
  // Answers the held Changes requests that something has happened for or
  // whose time is up; drops those whose client has gone.
  void ReleaseChangesRequests(bigtime_t Now, bool All);
  // The reply to Changes: the current serial, and as "result" the names of
  // the Commands whose serial is newer than Since.
  void AddChangesSince(int32 Since, BMessage* ReplyPntr) const;

  // --- Models -------------------------------------------------------------
  // Defined in app/Models.cpp.
  void LoadModels(const BMessage* MessagePntr, bool BuiltIn);
  void DeleteAllModels();
  void UpdateWithNewerModels();
  // The Model the Command is to be upgraded from: its original Model, when
  // that has another version than the Command's (ModelVersions holds each).
  const BMessage* NewerModelOf(const Command* CommandPntr,
                               const std::map<const BMessage*, std::string>& ModelVersions) const;

  // --- the record ---------------------------------------------------------
  int32 m_ChangeSerial;
  CommandMap m_CommandMap;                            // owning
  // Moves with every change of the entries of m_CommandMap, so
  // that a copy of the map's order is known to be current while it stays.
  uint64 m_CommandMapVersion = 0;
  // A copy of the registry's order, current while m_CommandMapVersion is
  // m_CommandOrderVersion: a bulk registration leaves its Commands here,
  // and CommandsInOrder lists the registry anew when it is not current.
  std::vector<Command*> m_CommandOrder;
  uint64 m_CommandOrderVersion = UINT64_MAX;
  ModelMap m_ModelMap;                                // owning
  BMessage* m_QuitRequestedStashedMessage = nullptr;  // owning
  int32 m_SerialWhenModelsLastChanged = -1;
  std::string m_SettingsDirectoryPath;
  bigtime_t m_TimeSettingsWereLastSaved = 0;  // system_time of the last pulse save
  // The pulse's last save failed: its changes are not in the file, and the
  // flag that asked for them is cleared, so the destructor saves them.
  bool m_LastPulseSaveFailed = false;
  // Smaller libraries are saved in the loop: their save is quicker than a
  // fork of the process.
  size_t m_LeastCommandsForBackgroundSave = 1000;
  pid_t m_SaveChildPid = -1;  // the child writing a background save, or -1
  std::string m_SaveChildSettingsPath;
  // Shared with the save children: how the last one ended.
  struct SaveChildReport {
    bool Finished;
    status_t Status;
    bool SavedSinceLoad;
  };
  SaveChildReport* m_SaveChildReportPntr = nullptr;
  // Large libraries keep the heap in huge pages, for a quick fork.
  HeapHugePages m_HeapHugePages;
  LocalTimeCache m_PulseLocalTime;  // the pulse's reading of the wall clock
  std::string m_UserSpecifiedTemporaryDirectory;
  int64 m_LogFileLimit = kDefaultLogFileLimit;  // log files are rotated at this size
  int32 m_UserSpecifiedTemporaryDirectorySerial = -1;
  RunHistory m_RunHistory;
  bool m_RunHistoryLoading = false;  // its file is being read on another thread
  // By the name of the Command whose log received the text; made when the
  // first text arrives, renamed and dropped with the Command.
  std::map<std::string, OutputWindow, LessThanCharStringStruct> m_OutputWindows;
  HeldRequests m_HeldChangesRequests;
  StatusCache m_StatusCache;  // for "Status of all"; in scripting/StatusSuiteCache.cpp

 private:
  // Shutdown steps of the pulse and of a quit request; in app/KalvaneApp.cpp.
  void QuitCountdownStep();
  void StartShutdownSequence();
  void ReplyToQuitRequest(BMessage* RequestPntr, bool QuitAllowed);
  // Opens the settings folder, made when missing; a failure is reported.
  status_t OpenSettingsFolder(bool DoLoad, int* DirectoryFdPntr);

  // The one place entries of the registry come and go: both keep the
  // Trigger index and the names that the next UpdateAncestry looks at
  // current. A name that has a holder is not registered again: Register
  // then changes nothing and returns the holder (null when it registered).
  // Unregistering also drops the Command from its registered parent's
  // children; with DetachChildren its children lose it as parent.
  Command* Register(Command* CommandPntr);
  void Unregister(CommandMap::iterator Entry, bool DetachChildren);
  void IndexTrigger(Command* CommandPntr);
  void UnindexTrigger(Command* CommandPntr);
  // Links CommandPntr to the Command its Trigger names, in that one's
  // children in name order, after unlinking it from its present parent.
  void RelinkParent(Command* CommandPntr);
  // Checks the subsidiaries' ancestors, named by Names, in name order,
  // deleting orphans as RecalculateAncestry does.
  void UpdateSubsidiaryAncestors(std::set<std::string, LessThanCharStringStruct>& Names);
  // Updates the ancestor of each subsidiary Command, given in name order,
  // up to the first that has none; false when there is such an orphan.
  // Deletes nothing, so it needs neither the Trigger index nor the queue.
  bool UpdateAncestorsUpToAnOrphan(const std::vector<Command*>& Subsidiaries);

  // Pulse steps: which Commands it polls, and whether one keeps poll work.
  void GatherPolls(const tm& LocalTime, bigtime_t SystemTime);
  bool HasPollWork(const Command& Polled, const tm& LocalTime) const;
  // The cron queue: a Command is queued due at once, or after a minute
  // from the next start of its Trigger; the look of a new minute polls the
  // due ones that match it.
  void QueueCron(Command* CommandPntr, time_t DueAt = 0);
  void UnqueueCron(Command* CommandPntr);
  // The queue made anew of exactly these cron Commands, all due at once:
  // what QueueCron of every registered Command leaves.
  void QueueAllCronDue(std::vector<Command*> CronCommands);
  void LookAtDueCron(const tm& LocalTime, time_t Now);
  bool CronClockMoved(const tm& LocalTime, time_t Now, bigtime_t SystemTime) const;

  // The Commands the pulse polls, in name order as the registry walk did,
  // so a child flagged by a parent earlier in the order runs in the same
  // pulse. It holds every running or waiting Command and every one whose
  // Trigger can fire now: WantsPoll and Register add Commands (not while a
  // load defers the relations: their recomputation has the next pulse add
  // every Command), a new local minute adds the matching cron Commands,
  // Unregister removes them, and the pulse drops each one it polls that
  // has no more work.
  struct ByName {
    bool operator()(const Command* A, const Command* B) const {
      return strcasecmp(A->Name(), B->Name()) < 0;
    }
  };
  std::set<Command*, ByName> m_PollSet;
  // Registered cron Commands by the instant from which their Trigger can
  // next match, so that a new local minute looks only at the due ones. An
  // entry may be early, never late: Register, RecalculateAncestry and the
  // Trigger updates of UpdateAncestry queue a Command due at once,
  // Unregister drops it, the minute's look queues each due one at the next
  // start after that minute (a start in the minute only delays the next),
  // and a jump of the wall clock or a new offset from UTC makes all due.
  // m_CronDueAt holds each queued Command's instant, the key of its entry.
  std::set<std::pair<time_t, Command*>> m_CronQueue;
  std::unordered_map<Command*, time_t> m_CronDueAt;
  // The local time of the last pulse, whose minute the cron look went with,
  // and the local and monotonic times of the last look.
  tm m_LastPulseTime{};
  tm m_LastCronLookTime{};
  bigtime_t m_LastCronLookSystemTime = 0;
  bool m_HavePulsed = false;
  // A whole recomputation of the relations (a load) puts every Command in
  // the next pulse's poll, whatever state it was given.
  bool m_PollEveryCommandNext = false;

  // Registered named-Trigger Commands by the name their Trigger gives:
  // Register and Unregister keep it current, and so does UpdateAncestry
  // for every Command whose Trigger it recomputes.
  TriggerIndex m_CommandsByTrigger;
  // Registered Commands by the file name their name sanitises to, for
  // FindCommandSharingPaths; only those whose file name another name can
  // have (see MaySharePaths in app/CommandRegistry.cpp): any other file
  // name is held by the Command of that very name alone, which the
  // registry finds. Register, RegisterInOrder and Unregister keep it
  // current (a rename is one of each). Whether an entry holds its own
  // stock paths follows its ancestor link, so lookups test that on the few
  // entries of one file name.
  std::multimap<std::string, Command*> m_CommandsByFileName;
  // A bulk registration fills the index on a kept thread while the load
  // goes on; whatever uses the index waits for it first (FileNamesIndexed).
  mutable WorkBeside m_FileNaming;
  // The relations of a large registry fill the Trigger index and the cron
  // queue on kept threads while the load goes on; whatever uses either
  // waits for them first (TriggersIndexed).
  mutable WorkBeside m_TriggerIndexing;
  // Names that were added to or removed from the registry since the last
  // recomputation of the relations; the Commands registered under them, or
  // whose Trigger names them, are the ones whose links may have changed.
  std::vector<std::string> m_AncestryChangedNames;
  // Set by DeferRelations, cleared by RecalculateAncestry.
  bool m_RelationsDeferred = false;

  // The Commands registered so far by the outermost InternalAddCommandGuts
  // call in progress, and how deeply such calls are nested.
  std::vector<Command*> m_FamilyBeingAdded;
  int m_AddNesting = 0;

  // Whether this run has saved the settings once (so the file found at
  // start is already in the backup), and whether the load found a settings
  // file it could not read.
  bool m_SettingsSavedSinceLoad = false;
  bool m_SettingsFileUnreadableAtLoad = false;
  std::function<void()> m_LoadLeftovers;  // see DisposeAfterTheLoad
  WorkBeside m_LoadLeftoversDisposal;
  int m_SettingsLockFd = -1;  // held from the lock until the last save
  RunningGroups m_RunningGroups;
};

// The globals and the error reporter are defined in app/KalvaneApp.cpp.
extern KalvaneApp* g_App;
// -1: running; positive: pulses left before quitting time; 0: quitting time.
extern int g_QuitCountdown;
// Set when a change must reach the settings file; cleared by the pulse's save.
extern bool g_SettingsNeedSaving;

// Reports a background failure as one line on standard error. A null
// TitleString or MessageString takes a default text; a nonzero ErrorNumber
// adds the code in hexadecimal, decimal and as a description.
void DisplayErrorMessage(const char* MessageString, int ErrorNumber, const char* TitleString);
