// Triggers and the parent, child, ancestor and subsidiary relations of a
// Command. The application recomputes all links (RecalculateAncestry).

#include <strings.h>

#include <algorithm>
#include <cstdio>

#include "app/KalvaneApp.h"
#include "model/Command.h"

// Sorts a Trigger text into its kind and keeps two-way links between Commands: m_CommandParent on
// one side, m_CommandChildren on the other, which must agree once rebuilt. A rebuild needs
// AncestryReset first, then AncestryUpdateParent for the Commands, and AncestryUpdateAncestry
// last, as it walks the parent links. Registration, removal and state changes then pass down the
// child lists, calling g_App when it is set.
TriggerTypeEnum ClassifyTrigger(const char* Trigger, CronBitset* CronBitsPntr) {
  if (Trigger[0] == 0) return TRG_MANUAL;
  if (strcasecmp(Trigger, "@Launch") == 0) return TRG_REBOOT;
  // Null means the text parsed as a cron time; any other result leaves it to be taken as a name.
  if (CronBitsPntr->FromString(Trigger) == nullptr) return TRG_CRON;
  return TRG_NAMED_COMMAND;  // a Command's name, or anything unrecognised
}

void Command::ParseTriggerString() {
  m_TriggerType = ClassifyTrigger(m_Trigger.c_str(), &m_TriggerCronBits);
}

void Command::AncestryReset() {
  m_CommandAncestor = nullptr;
  m_CommandParent = nullptr;
  m_CommandChildren.clear();
}

// Appends without looking for an earlier entry, so a second call without AncestryReset would list
// this Command twice.
void Command::AncestryUpdateParent(Command* TriggerParentPntr) {
  m_CommandParent = TriggerParentPntr;
  if (m_CommandParent != nullptr) m_CommandParent->m_CommandChildren.push_back(this);
}

// Starts at the parent, so this Command's own kind doesn't matter. With a subsidiary parent P
// under a non-subsidiary G, Step 0 passes P and Step 1 returns G, which needs a MaximumDepth of at
// least 2. The limit also ends the walk when subsidiaries form a loop.
Command* Command::NonSubsidiaryAncestor(int MaximumDepth) const {
  Command* WalkPntr = m_CommandParent;
  for (int Step = 0; Step < MaximumDepth && WalkPntr != nullptr; Step++) {
    if (!WalkPntr->IsSubsidiary()) return WalkPntr;
    WalkPntr = WalkPntr->m_CommandParent;
  }
  return nullptr;
}

bool Command::HasChild(const Command* ChildPntr) const {
  return std::find(m_CommandChildren.begin(), m_CommandChildren.end(), ChildPntr) !=
         m_CommandChildren.end();
}

bool Command::AncestryUpdateAncestry(int MaximumDepth) {
  Command* AncestorPntr = NonSubsidiaryAncestor(MaximumDepth);
  if (AncestorPntr != nullptr) {
    m_CommandAncestor = AncestorPntr;
    auto ChildIter = std::find(m_CommandChildren.begin(), m_CommandChildren.end(), AncestorPntr);
    if (ChildIter != m_CommandChildren.end()) {
      // A subsidiary that is also its ancestor's parent: the ancestor's
      // Trigger goes, so the family is a tree again.
      char Text[1024];
      snprintf(Text, sizeof(Text),
               "Removing Command \"%s\" as a parent of Command \"%s\" since it's also a "
               "descendant.  We don't handle subsidiary Command circular references, though "
               "non-subsidiary cicularity is fine",
               Name(), AncestorPntr->Name());
      DisplayErrorMessage(Text, B_BAD_INDEX, "AncestryUpdateAncestry");
      m_CommandChildren.erase(ChildIter);
      AncestorPntr->m_CommandParent = nullptr;
      AncestorPntr->m_Trigger.clear();
      AncestorPntr->m_TriggerType = TRG_MANUAL;
      // True because the Trigger is an archived setting; a run state is not, hence false in
      // SetStateRecursive.
      AncestorPntr->ChangeHappened(true);
    }
    return true;
  }

  // No non-subsidiary ancestor: cut every link of this Command.
  if (m_CommandParent != nullptr) {
    // Must come before m_CommandParent is cleared, since the sibling list is reached through it.
    std::vector<Command*>& Siblings = m_CommandParent->m_CommandChildren;
    Siblings.erase(std::remove(Siblings.begin(), Siblings.end(), this), Siblings.end());
  }
  m_CommandParent = nullptr;
  for (Command* ChildPntr : m_CommandChildren) ChildPntr->m_CommandParent = nullptr;
  m_CommandChildren.clear();
  return false;
}

void Command::InternalAddChildren(const char* AncestorName, int Depth) {
  size_t Index = 0;
  while (Index < m_CommandChildren.size()) {
    Command* ChildPntr = m_CommandChildren[Index];
    if (g_App != nullptr && !g_App->InternalAddCommandGuts(ChildPntr, AncestorName, Depth)) {
      // Its name is held by another member of the family being added.
      m_CommandChildren.erase(m_CommandChildren.begin() + Index);
      delete ChildPntr;  // with its own, still unregistered, subsidiary children
      // Index stays put: the erasure moved the next child into this slot.
      continue;
    }
    Index++;
  }
}

void Command::InternalRemoveChildren() {
  size_t Index = 0;
  while (Index < m_CommandChildren.size()) {
    Command* ChildPntr = m_CommandChildren[Index];
    // A child that is only triggered by this Command outlives it, so it is just unlinked.
    if (!ChildPntr->IsSubsidiary()) {
      ChildPntr->m_CommandParent = nullptr;
      m_CommandChildren.erase(m_CommandChildren.begin() + Index);
      continue;
    }
    if (g_App != nullptr) g_App->InternalRemoveCommandGuts(ChildPntr);
    Index++;
  }
}

bool Command::TakeState(CommandStateEnum NewState) {
  // Cleared even when the state stays the same, so an old parent finish can't linger.
  m_TriggerNamedCommandHasFinished = false;
  if (m_CommandState == NewState) return false;
  m_CommandState = NewState;
  return true;
}

void Command::SetStateRecursive(CommandStateEnum NewState) {
  if (TakeState(NewState)) {
    ChangeHappened(false);
    if (g_App != nullptr) g_App->WantsPoll(this);
  }
  // Descends even if this Command's state was unchanged, since a subsidiary may still differ.
  for (Command* ChildPntr : m_CommandChildren)
    if (ChildPntr->IsSubsidiary()) ChildPntr->SetStateRecursive(NewState);
}

void Command::ParentCommandFinished() {
  // A finish that arrives in another state is dropped, not queued.
  if (m_CommandState != CS_READY_TO_RUN) return;
  m_TriggerNamedCommandHasFinished = true;
  if (g_App != nullptr) g_App->WantsPoll(this);
}

void Command::UseParentNameAsTrigger() {
  if (m_CommandParent != nullptr) m_Trigger = m_CommandParent->Name();
}
