// KalvaneApp: the application object. Owns the Command registry and the
// Models; its loop thread does all of the system's work.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/HeldRequests.h"
#include "app/Message.h"
#include "exec/OutputWindow.h"
#include "exec/RunHistory.h"
#include "exec/CommandLog.h"
#include "model/Command.h"
#include "model/LessThanCharStringStruct.h"

// The registry: the key is each Command's own name storage (Name()).
typedef std::map<const char*, Command*, LessThanCharStringStruct> CommandMap;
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
  void InternalRemoveCommand(Command* CommandPntr);
  void InternalRemoveCommandGuts(Command* CommandPntr);
  void DeleteAllCommands();
  // A fresh application serial; SettingsAffected also marks a save.
  void ChangeHappened(bool SettingsAffected);
  // Recomputes every parent, child and ancestor link from the Triggers.
  void RecalculateAncestry();

  // --- settings -----------------------------------------------------------
  // Defined in app/Settings.cpp; LoadSaveSettingsFile in app/SettingsFile.cpp.
  status_t LoadSaveSettings(bool DoLoad);
  status_t LoadSaveSettingsFile(bool DoLoad, bool JustModels, const char* DirectoryPath,
                                const char* FileName);
  void DefaultSettings();

  // --- the Commands' files -------------------------------------------------
  // Defined in app/StockFilesUpgrade.cpp. At start: the log and work folders
  // are made private, and files that older versions kept under another
  // file name of their Command move to the present one; standard error
  // says what was changed.
  void UpgradeStockFiles();

  // --- run records: history, Output windows, held Changes requests ------------
  // Reads the history file (after the settings) and forgets the Commands
  // that no longer exist.
  void LoadRunHistory();
  void RunStarted(Command& Started);
  void RunEnded(Command& Ended);
  // Text that Owner's log received.
  void LogReceived(Command& Owner, const char* Text, int32 Length);
  void CommandRenamed(const std::string& OldName, const std::string& NewName);
  void CommandDeleted(const std::string& Name);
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

  // --- the record ---------------------------------------------------------
  int32 m_ChangeSerial;
  CommandMap m_CommandMap;  // owning
  ModelMap m_ModelMap;      // owning
  BMessage* m_QuitRequestedStashedMessage = nullptr;  // owning
  int32 m_SerialWhenModelsLastChanged = -1;
  std::string m_SettingsDirectoryPath;
  bigtime_t m_TimeSettingsWereLastSaved = 0;  // system_time of the last pulse save
  // The pulse's last save failed: its changes are not in the file, and the
  // flag that asked for them is cleared, so the destructor saves them.
  bool m_LastPulseSaveFailed = false;
  std::string m_UserSpecifiedTemporaryDirectory;
  int64 m_LogFileLimit = kDefaultLogFileLimit;  // log files are rotated at this size
  int32 m_UserSpecifiedTemporaryDirectorySerial = -1;
  RunHistory m_RunHistory;
  // By the name of the Command whose log received the text; made when the
  // first text arrives, renamed and dropped with the Command.
  std::map<std::string, OutputWindow, LessThanCharStringStruct> m_OutputWindows;
  HeldRequests m_HeldChangesRequests;

 private:
  // Shutdown steps of the pulse and of a quit request; in app/KalvaneApp.cpp.
  void QuitCountdownStep();
  void StartShutdownSequence();
  void ReplyToQuitRequest(BMessage* RequestPntr, bool QuitAllowed);

  // The Commands registered so far by the outermost InternalAddCommandGuts
  // call in progress, and how deeply such calls are nested.
  std::vector<Command*> m_FamilyBeingAdded;
  int m_AddNesting = 0;

  // Whether this run has saved the settings once (so the file found at
  // start is already in the backup), and whether the load found a settings
  // file it could not read.
  bool m_SettingsSavedSinceLoad = false;
  bool m_SettingsFileUnreadableAtLoad = false;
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
