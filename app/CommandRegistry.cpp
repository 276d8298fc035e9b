// The registry of all Commands, ordered by name without regard to letter
// case, the recomputing of their relations from the Triggers, and the
// application's change serial.

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/KalvaneApp.h"
#include "app/ModelVersion.h"

Command* KalvaneApp::InternalFindCommand(const char* NamePntr) const {
  if (NamePntr == nullptr) return nullptr;
  auto Iter = m_CommandMap.find(NamePntr);
  return Iter == m_CommandMap.end() ? nullptr : Iter->second;
}

bool KalvaneApp::DoesNamedCommandExist(const char* NamePntr) const {
  return InternalFindCommand(NamePntr) != nullptr;
}

Command* KalvaneApp::FindCommandSharingPaths(const char* NamePntr,
                                            const Command* ExceptPntr) const {
  const std::string Sanitised = SanitisedCommandName(NamePntr);
  for (const auto& [Name, CommandPntr] : m_CommandMap)
    if (CommandPntr != ExceptPntr && CommandPntr->HasOwnStockPaths() &&
        SanitisedCommandName(Name) == Sanitised)
      return CommandPntr;
  return nullptr;
}

void KalvaneApp::InternalAddCommand(Command* CommandPntr) {
  InternalAddCommandGuts(CommandPntr, CommandPntr->Name(), 0);
  RecalculateAncestry();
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

  // The name's present holder: this very Command, or one to replace.
  if (m_AddNesting == 0) m_FamilyBeingAdded.clear();
  auto Iter = m_CommandMap.find(CommandPntr->Name());
  if (Iter != m_CommandMap.end()) {
    Command* HolderPntr = Iter->second;
    if (HolderPntr == CommandPntr) return true;
    // Destroying a member of the family being added would pull it from
    // under the walk that is adding it, so the newcomer is refused.
    if (std::find(m_FamilyBeingAdded.begin(), m_FamilyBeingAdded.end(), HolderPntr) !=
        m_FamilyBeingAdded.end())
      return false;
    m_CommandMap.erase(Iter);
    HolderPntr->AncestryReset();
    delete HolderPntr;
  }

  // Register it, attach it to the loop, then its children.
  m_CommandMap[CommandPntr->Name()] = CommandPntr;
  m_FamilyBeingAdded.push_back(CommandPntr);
  CommandPntr->AddToLooper(this);
  m_AddNesting++;
  CommandPntr->InternalAddChildren(AncestorName, Depth + 1);
  m_AddNesting--;
  return true;
}

void KalvaneApp::InternalRemoveCommand(Command* CommandPntr) {
  InternalRemoveCommandGuts(CommandPntr);
  RecalculateAncestry();
}

void KalvaneApp::InternalRemoveCommandGuts(Command* CommandPntr) {
  auto Iter = m_CommandMap.find(CommandPntr->Name());
  if (Iter != m_CommandMap.end() && Iter->second == CommandPntr) {
    m_CommandMap.erase(Iter);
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
  // Links go first, so that no Command deletes its subsidiary children,
  // which are registry entries of their own.
  for (auto& [Name, CommandPntr] : m_CommandMap) {
    CommandPntr->AncestryReset();
    delete CommandPntr;
  }
  m_CommandMap.clear();
}

void KalvaneApp::RecalculateAncestry() {
  for (auto& [Name, CommandPntr] : m_CommandMap) CommandPntr->AncestryReset();
  for (auto& [Name, CommandPntr] : m_CommandMap) CommandPntr->AncestryUpdateParent();

  // Orphaned subsidiaries are destroyed; their subsidiary children then
  // become orphans in turn, so the pass starts again after each one.
  bool Restart = true;
  while (Restart) {
    Restart = false;
    const int MaximumDepth = static_cast<int>(m_CommandMap.size());
    for (auto& [Name, CommandPntr] : m_CommandMap) {
      if (!CommandPntr->IsSubsidiary() || CommandPntr->AncestryUpdateAncestry(MaximumDepth))
        continue;
      Command* OrphanPntr = CommandPntr;
      char Text[200];
      snprintf(Text, sizeof(Text),
               "Deleting unexpectedly orphaned subsidiary Command named \"%s\"",
               OrphanPntr->Name());
      DisplayErrorMessage(Text, B_MISMATCHED_VALUES, "RecalculateAncestry");
      InternalRemoveCommandGuts(OrphanPntr);
      delete OrphanPntr;
      ChangeHappened(true);
      Restart = true;
      break;
    }
  }
}

void KalvaneApp::ChangeHappened(bool SettingsAffected) {
  m_ChangeSerial = GetNextSerialNumber();
  if (SettingsAffected) g_SettingsNeedSaving = true;
}
