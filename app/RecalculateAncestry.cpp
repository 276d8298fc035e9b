// Recomputes the parent, child and ancestor links of every registered
// Command from the Trigger strings, repairing the faulty shapes.

#include <cstdio>

#include "app/DisplayErrorMessage.h"
#include "app/KalvaneApp.h"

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
