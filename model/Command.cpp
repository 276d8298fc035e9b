// Command construction and destruction, its Field map, change propagation
// and its stock names and paths. Archiving is in CommandArchive.cpp, the
// relations in CommandRelations.cpp.

#include "model/Command.h"

#include <unistd.h>

#include <cstdio>

#include "app/KalvaneApp.h"
#include "app/TemporaryFolder.h"
#include "model/RebuildNotes.h"
#include "storage/Path.h"

// Keeps a Command's Fields and children in step with its lifetime, passes changes upwards and
// derives its file names and paths. The Field map owns what is added to it until a removal hands
// the Field back or destruction deletes it. A change climbs through the ancestor links to the
// application, and the stock paths follow the same link, so a subsidiary shares its ancestor's.
Command::Command(const char* NewName) : BaseChangeScriptable(NewName) {}

Command::~Command() {
  for (auto& [Name, FieldPntr] : m_FieldMap) delete FieldPntr;
  m_FieldMap.clear();

  for (Command* ChildPntr : m_CommandChildren) {
    // Only subsidiaries are owned here; any other child is reported and left alive, since deleting
    // it would destroy an object held elsewhere.
    if (ChildPntr->IsSubsidiary()) {
      delete ChildPntr;
      continue;
    }
    char Text[1024];
    snprintf(Text, sizeof(Text),
             "Internal fault, while deleting Command \"%s\", found a non-subsidiary child \"%s\"",
             Name(), ChildPntr->Name());
    DisplayErrorMessage(Text, B_BAD_INDEX, "~Command");
  }
  m_CommandChildren.clear();

  StopReadingOutput();
  if (m_LogFile >= 0) close(m_LogFile);
}

// Takes ownership. A different Field already under that name is deleted and replaced.
void Command::InternalAddField(Field* FieldPntr) {
  auto Iter = m_FieldMap.find(FieldPntr->Name());
  if (Iter != m_FieldMap.end()) {
    // Adding the same Field twice must stop here, or the code below would delete the object it is
    // about to store.
    if (Iter->second == FieldPntr) return;
    Field* OldFieldPntr = Iter->second;
    m_FieldMap.erase(Iter);
    delete OldFieldPntr;
  }
  m_FieldMap[FieldPntr->Name()] = FieldPntr;
  if (!NotingRebuilds::Active()) FieldPntr->AddToLooper(g_App);
  FieldPntr->SetOwnerCommand(this);
}

// Ownership goes back to the caller, as nothing is deleted. A different Field that merely has the
// same name stays in place.
void Command::InternalRemoveField(Field* FieldPntr) {
  auto Iter = m_FieldMap.find(FieldPntr->Name());
  if (Iter == m_FieldMap.end() || Iter->second != FieldPntr) return;
  m_FieldMap.erase(Iter);
  FieldPntr->RemoveFromLooper();
  FieldPntr->SetOwnerCommand(nullptr);
}

bool Command::DoesNamedFieldExist(const char* FieldNamePntr) const {
  return FieldNamePntr != nullptr && m_FieldMap.count(FieldNamePntr) > 0;
}

void Command::ChangeHappened(bool SettingsAffected) {
  BaseChangeScriptable::ChangeHappened(SettingsAffected);
  if (m_CommandAncestor != nullptr)
    m_CommandAncestor->ChangeHappened(SettingsAffected);
  else if (g_App != nullptr)
    g_App->ChangeHappened(SettingsAffected);
}

std::string SanitisedCommandName(const char* Name, const char* Replaced) {
  std::string Sanitised = Name != nullptr ? Name : "";
  // An empty name or one of dots alone would mean a folder itself or its parent: "" becomes "#"
  // and ".." becomes "#..".
  if (Sanitised.find_first_not_of('.') == std::string::npos) Sanitised.insert(0, "#");
  // Resuming one past the replaced character ends the loop even if Replaced contains "-". By
  // default "a/b$c" becomes "a-b-c".
  for (size_t At = Sanitised.find_first_of(Replaced); At != std::string::npos;
       At = Sanitised.find_first_of(Replaced, At + 1))
    Sanitised[At] = '-';
  return Sanitised;
}

void Command::GetSanitisedName(std::string& OutputName) const {
  OutputName = SanitisedCommandName(Name());
}

void Command::GetStockNamesAndPaths(std::string* OutputName, std::string* OutputLogFile,
                                    std::string* OutputTempDir,
                                    std::string* OutputWorkDir) const {
  const Command* NamingCommandPntr = m_CommandAncestor != nullptr ? m_CommandAncestor : this;
  std::string SanitisedName;
  NamingCommandPntr->GetSanitisedName(SanitisedName);
  // Without an application the log and work paths fall under the current directory.
  std::string SettingsDirectory = g_App != nullptr ? g_App->GetSettingsDirectory() : ".";

  if (OutputName != nullptr)
    *OutputName = NamingCommandPntr->Name() != nullptr ? NamingCommandPntr->Name() : "";
  if (OutputLogFile != nullptr)
    *OutputLogFile = JoinPath(JoinPath(SettingsDirectory, kLogsFolderName), SanitisedName);
  if (OutputTempDir != nullptr)
    *OutputTempDir = JoinPath(
        CommandsTemporaryFolder(g_App != nullptr ? g_App->GetUserSpecifiedTemporaryDirectory() : ""),
        SanitisedName);
  if (OutputWorkDir != nullptr)
    *OutputWorkDir = JoinPath(JoinPath(SettingsDirectory, kWorkFolderName), SanitisedName);
}
