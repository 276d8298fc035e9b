// Command: a shell command built from a Template and named Fields, started
// by its Trigger. Its data members are plain record fields, read and
// written by the subsystems that run, poll, expand and script Commands.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "exec/CronBitset.h"
#include "model/BaseChangeScriptable.h"
#include "model/CommandState.h"
#include "model/Field.h"
#include "model/FieldMap.h"
#include "model/TriggerType.h"

// The longest sanitised name a Command may take: the longest file name.
inline constexpr size_t kMaxSanitisedNameLength = 255;

// The folders of the settings directory that hold each Command's log file
// and work directory under its sanitised name.
inline constexpr const char* kLogsFolderName = "Logs";
inline constexpr const char* kWorkFolderName = "Work";
// Where a log file goes when it is rotated, under the same name.
inline constexpr const char* kPreviousLogsFolderName = "Previous Logs";

// The characters that a Command name used as a file name has replaced by
// "-": those that end a path component, or that a shell would act on
// inside the double quotes a Template puts a path in.
inline constexpr const char* kFileNameUnsafeCharacters = "/\"$!'`\\";

// A Command name made usable as a file name, with each of Replaced made "-";
// defined in model/Command.cpp.
std::string SanitisedCommandName(const char* Name,
                                 const char* Replaced = kFileNameUnsafeCharacters);

class Command : public BaseChangeScriptable {
 public:
  // Defined in model/Command.cpp; the archive constructor in
  // model/CommandArchive.cpp.
  explicit Command(const char* NewName);
  explicit Command(BMessage* ArchiveMessagePntr);
  ~Command() override;

  // --- archive ----------------------------------------------------------
  // Defined in model/CommandArchive.cpp.
  // Deep archives also hold the subsidiary children under "ChildList".
  status_t Archive(BMessage* ArchiveMessagePntr, bool Deep) const override;
  // The shallow archive, as the settings file holds it, written as
  // flattened bytes: model/FlatArchive.cpp.
  void WriteFlatArchive(BFlatMessageWriter* WriterPntr) const;
  static BArchivable* Instantiate(BMessage* ArchiveMessagePntr);
  // The older layout kept the disabled flag as an "@Disabled" prefix of the
  // Trigger: a Trigger that begins with it sets m_Disabled and loses it, at
  // a load and at a set alike.
  void TakeDisabledPrefixFromTrigger();

  // --- scripting ----------------------------------------------------------
  // Defined in scripting/CommandMessageReceived.cpp,
  // scripting/ResolveSpecifier.cpp and scripting/SupportedSuites.cpp.
  void MessageReceived(BMessage* MessagePntr) override;
  BHandler* ResolveSpecifier(BMessage* MessagePntr, int32 Index, BMessage* SpecifierMsgPntr,
                             int32 SpecificationKind, const char* PropertyNamePntr) override;
  status_t GetSupportedSuites(BMessage* MessagePntr) override;

  // --- change tracking ----------------------------------------------------
  // Defined in model/Command.cpp.
  // A fresh serial, then the ancestor's change, or the application's when
  // there is no ancestor.
  void ChangeHappened(bool SettingsAffected) override;

  // --- Fields -------------------------------------------------------------
  // Defined in model/Command.cpp.
  // While rebuilding off the loop thread (see RebuildNotes.h) the Field
  // joins no looper; whoever registers the Command adds it later.
  void InternalAddField(Field* FieldPntr);
  void InternalRemoveField(Field* FieldPntr);
  bool DoesNamedFieldExist(const char* FieldNamePntr) const;

  // --- state ----------------------------------------------------------------
  // Defined here.
  bool IsEditing() const { return m_CommandState == CS_EDITING; }
  bool IsRunningOrWaiting() const {
    return m_CommandState == CS_RUNNING || m_CommandState == CS_WAIT_SUBSIDIARY;
  }
  bool IsSubsidiary() const { return m_Subsidiary; }

  // --- stock names and paths ------------------------------------------------
  // Defined in model/Command.cpp.
  void GetSanitisedName(std::string& OutputName) const;
  // True when the stock paths are this Command's own, not an ancestor's.
  bool HasOwnStockPaths() const { return m_CommandAncestor == nullptr; }
  // Fills each output that is not null; a subsidiary uses its ancestor's.
  void GetStockNamesAndPaths(std::string* OutputName, std::string* OutputLogFile,
                             std::string* OutputTempDir, std::string* OutputWorkDir) const;

  // --- Triggers and relations -----------------------------------------------
  // Defined in model/CommandRelations.cpp.
  void ParseTriggerString();
  void AncestryReset();
  // The link to the registered Command this one's Trigger names, in its
  // children after those linked before.
  void AncestryUpdateParent(Command* TriggerParentPntr);
  // The first Command up the parent links that is not a subsidiary,
  // within MaximumDepth steps; null when there is none.
  Command* NonSubsidiaryAncestor(int MaximumDepth) const;
  // Whether the Command is among this one's children.
  bool HasChild(const Command* ChildPntr) const;
  bool AncestryUpdateAncestry(int MaximumDepth);
  void InternalAddChildren(const char* AncestorName, int Depth);
  void InternalRemoveChildren();
  void SetStateRecursive(CommandStateEnum NewState);
  // The state and the parent-finished flag that SetStateRecursive sets on
  // this Command alone, without the serial and the poll it adds; whether
  // the state changed. It touches nothing outside this Command.
  bool TakeState(CommandStateEnum NewState);
  void ParentCommandFinished();
  void UseParentNameAsTrigger();

  // --- running ----------------------------------------------------------------
  // Defined in exec/CommandRun.cpp (StartRun, RunCommand, StopRun,
  // StopCommand, KillAfterGrace, KillIfGraceEnded), exec/CommandPoll.cpp (PollAndUpdate) and
  // exec/CommandLog.cpp (AppendLogText).
  // Starting a run on request: the state checks, RunCommand, the banner and
  // CS_RUNNING. Stopping: the state check and StopCommand. On failure the
  // buffer holds the text.
  status_t StartRun(char* ErrorTextPntr, int ErrorTextSize);
  status_t StopRun(char* ErrorTextPntr, int ErrorTextSize);
  status_t RunCommand(char* ErrorTextPntr, int ErrorTextSize);
  status_t StopCommand(char* ErrorTextPntr, int ErrorTextSize);
  // A stopped run still going at KillAt (system_time) has its process
  // group, and its subsidiaries', killed by the poll through
  // KillIfGraceEnded.
  void KillAfterGrace(bigtime_t KillAt);
  void KillIfGraceEnded();
  // At quitting time: kills what is left of this Command's process group
  // and says so in its log. Defined in exec/CommandRun.cpp.
  void KillRunLeftAtQuit();
  // One step of the run state machine at the pulse's local time.
  void PollAndUpdate(const tm* CurrentTime);
  // Between the launch and the closing of the output pipe, the
  // application's loop reads the output whenever the pipe is readable.
  // Defined in exec/CommandPoll.cpp.
  void StartReadingOutput();
  void StopReadingOutput();
  // Adds to the log (the ancestor's for a subsidiary); a negative length
  // means up to the terminating NUL.
  void AppendLogText(const char* AddText, int32 AddLength);

  // --- command line -------------------------------------------------------
  // Defined in cmdline/TemplateExpansion.cpp.
  // Brings m_CommandLine up to date from the Template and the Field Values.
  // B_TOO_MANY_ARGS, with an empty line and the reason in *ProblemPntr,
  // when the line would be longer than a program can be given.
  status_t ExpandTemplateIntoCommandLine(std::string* ProblemPntr = nullptr);

  // --- Models -------------------------------------------------------------
  // Defined in app/Models.cpp.
  void UpgradeFromNewerModel(const BMessage* ModelMessagePntr);

  // --- the record ---------------------------------------------------------
  // Plain fields; their initial values are here. A library holds hundreds
  // of thousands of Commands, so they go by size, largest first, leaving
  // no padding between them.
  Command* m_CommandAncestor = nullptr;  // nearest non-subsidiary ancestor, not owning
  // Commands whose Trigger names this one, in name order. Owning only once
  // this Command has left the registry (then only subsidiaries remain).
  std::vector<Command*> m_CommandChildren;
  Command* m_CommandParent = nullptr;  // not owning
  std::string m_CommandLine;
  // Deep archive taken when an edit starts; null while there is none.
  std::unique_ptr<BMessage> m_CopyOfCommandBeforeEditing;
  FieldMap m_FieldMap;  // owning
  tm m_LastRunStartTime{};
  std::string m_LogAccumulated;  // the in-memory log, at most 2000000 bytes
  int64 m_LogFileSize = 0;  // bytes in the open log file
  std::string m_Template;
  std::string m_Trigger;
  CronBitset m_TriggerCronBits;  // meaningful only for TRG_CRON
  // The current run: when a stopped run that has not ended gets SIGKILL
  // (system_time, 0 for never); what its shell printed.
  bigtime_t m_KillAt = 0;
  int64 m_RunOutputBytes = 0;
  // The name under which the application's Trigger index holds this
  // Command; empty when it holds it not.
  std::string m_TriggerIndexKey;

  int32 m_ChildProcessExitCode = 0;
  pid_t m_ChildProcessID = -1;
  int32 m_CommandLineSerial = -1;  // m_ChangeSerial at the last build
  status_t m_CommandLineStatus = B_OK;  // the last build's result
  CommandStateEnum m_CommandState = CS_EDITING;
  int m_LogFile = -1;  // descriptor of the open log file, -1 when not open
  int32 m_NoChildrenPollCount = 0;
  int m_PipeStdOutFromChild[2] = {-1, -1};  // read end, write end
  TriggerTypeEnum m_TriggerType = TRG_MANUAL;

  bool m_Disabled = false;
  bool m_LogFileEnabled = false;
  bool m_Subsidiary = false;
  bool m_TriggerNamedCommandHasFinished = false;
  bool m_StopRequested = false;  // the current run was asked to stop
};
