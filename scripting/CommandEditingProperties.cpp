// Naming, identifying, deleting, duplicating and editing a Command, and
// its Template and command line.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/KalvaneApp.h"
#include "app/ModelVersion.h"
#include "exec/CommandLog.h"
#include "model/Command.h"
#include "model/InstantiateAs.h"
#include "scripting/CommandScripting.h"
#include "storage/MoveEntry.h"
#include "util/Trash.h"

namespace {

const char* AncestorName(const Command* CommandPntr) {
  return CommandPntr->m_CommandAncestor != nullptr ? CommandPntr->m_CommandAncestor->Name() : "?";
}

// A file a Command keeps under its sanitised name, and what messages call it.
struct StockFile {
  std::string Path;
  const char* What;
};

// The Command's own files; none when its paths are its ancestor's.
std::vector<StockFile> OwnStockFiles(const Command* CommandPntr) {
  if (!CommandPntr->HasOwnStockPaths()) return {};
  std::string LogFile, WorkDir;
  CommandPntr->GetStockNamesAndPaths(nullptr, &LogFile, nullptr, &WorkDir);
  return {{LogFile, "log file"},
          {PreviousLogFilePath(*CommandPntr), "previous log file"},
          {WorkDir, "work directory"}};
}

// Moves each file of From to the place of its kind in To, as a rename of
// the Command moves them along. A missing file is no failure; a file that
// is already at the destination is never replaced, and the move fails.
void MoveStockFiles(const std::vector<StockFile>& From, const std::vector<StockFile>& To,
                    const char* NewName, ScriptingRequest& Request) {
  for (size_t i = 0; i < From.size() && i < To.size(); i++) {
    if (From[i].Path == To[i].Path) continue;
    status_t Status = move_entry(From[i].Path.c_str(), To[i].Path.c_str());
    if (Status == B_OK || Status == B_ENTRY_NOT_FOUND) continue;
    Request.Fail(Status, "Unable to rename %s for Command \"%s\" from \"%s\" to \"%s\"",
                 From[i].What, NewName, From[i].Path.c_str(), To[i].Path.c_str());
  }
}

void SetName(Command* CommandPntr, ScriptingRequest& Request) {
  const char* NewName = nullptr;
  if (!Request.ReadDataString("Name", &NewName, "Command \"%s\"", CommandPntr->Name())) return;
  std::string NewNameCopy(NewName);
  std::string OldName(CommandPntr->Name());
  if (CommandPntr->IsSubsidiary()) {
    Request.Fail(
        B_BUSY,
        "Can't change name of Command \"%s\" because it is a subsidiary.  Instead, make it "
        "non-subsidiary or change the ancestor \"%s\"",
        OldName.c_str(), AncestorName(CommandPntr));
    return;
  }
  if (g_App->DoesNamedCommandExist(NewName)) {
    Request.Fail(B_NAME_IN_USE, "Command named \"%s\" already exists, can't rename \"%s\" to it",
                 NewName, OldName.c_str());
    return;
  }
  if (NewNameCopy.empty()) {
    Request.Fail(
        B_BAD_VALUE,
        "Command named \"%s\" can't be renamed to \"%s\" because the new name is empty and "
        "that would be confusing",
        OldName.c_str(), NewName);
    return;
  }
  if (NewNameCopy.find_first_of("/\\") != std::string::npos) {
    Request.Fail(
        B_BAD_VALUE,
        "Command named \"%s\" can't be renamed to \"%s\" because the new name contains "
        "slashes which will break things when we try to use the name as a directory name or "
        "file name (such as for the log file for this Command)",
        OldName.c_str(), NewName);
    return;
  }
  if (NewNameCopy.find_first_not_of('.') == std::string::npos) {
    Request.Fail(
        B_BAD_VALUE,
        "Command named \"%s\" can't be renamed to \"%s\" because the new name is entirely "
        "periods, which are reserved for magic directory names, like the parent directory, "
        "alternate parent directory, etc. (see QORVLink explanation)",
        OldName.c_str(), NewName);
    return;
  }

  if (RefuseUnusableFileName(NewName, CommandPntr,
                             "rename \"" + OldName + "\" to \"" + NewNameCopy + "\"", Request))
    return;

  std::vector<StockFile> OldFiles = OwnStockFiles(CommandPntr);
  KalvaneApp::FamilyNameList OldNames = g_App->FamilyNames(*CommandPntr);
  g_App->InternalRemoveCommand(CommandPntr);
  CommandPntr->SetName(NewNameCopy.c_str());
  g_App->InternalAddCommand(CommandPntr);
  g_App->FamilyRenamed(*CommandPntr, OldNames);
  CommandPntr->ChangeHappened(true);

  Request.Succeed();
  MoveStockFiles(OldFiles, OwnStockFiles(CommandPntr), NewNameCopy.c_str(), Request);
}

}  // namespace

void CommandScriptName(Command* CommandPntr, ScriptingRequest& Request) {
  if (Request.IsDirect(B_GET_PROPERTY)) {
    Request.ReplyPntr->AddString("result", CommandPntr->Name());
    Request.Succeed();
  } else if (Request.IsDirect(B_SET_PROPERTY)) {
    SetName(CommandPntr, Request);
  }
}

void CommandScriptSerial(Command* CommandPntr, ScriptingRequest& Request) {
  if (!Request.IsDirect(B_GET_PROPERTY)) return;
  Request.ReplyPntr->AddInt32("result", CommandPntr->GetSerial());
  Request.Succeed();
}

void CommandScriptDelete(Command* CommandPntr, ScriptingRequest& Request) {
  // Direct, name or index: the specifier has already picked this Command.
  if (Request.What != B_DELETE_PROPERTY) return;
  if (!CommandPntr->IsEditing()) {
    Request.Fail(B_BUSY, "Can't delete Command named \"%s\" because it is %s instead of %s",
                 CommandPntr->Name(), StateName(CommandPntr), g_CommandStateNames[CS_EDITING]);
    return;
  }
  // A subsidiary's paths are its family's, which stay.
  for (const StockFile& File : OwnStockFiles(CommandPntr)) trash(File.Path.c_str());
  g_App->FamilyDeleted(*CommandPntr);
  g_App->InternalRemoveCommand(CommandPntr);
  delete CommandPntr;
  g_App->ChangeHappened(true);
  Request.Succeed();
}

void CommandScriptDuplicate(Command* CommandPntr, ScriptingRequest& Request) {
  if (!Request.IsDirect(B_CREATE_PROPERTY)) return;
  const char* NewName = Request.MessagePntr->GetString("name", "Unnamed");
  if (g_App->DoesNamedCommandExist(NewName)) {
    Request.Fail(B_NAME_IN_USE,
                 "Can't create a duplicate Command named \"%s\" because it already exists",
                 NewName);
    return;
  }
  // A subsidiary copy is named after its ancestor when it is added.
  if (!CommandPntr->IsSubsidiary() &&
      RefuseUnusableFileName(NewName, nullptr,
                             std::string("create a duplicate Command named \"") + NewName + "\"",
                             Request))
    return;
  BMessage Archive(B_ARCHIVED_OBJECT);
  status_t Status = CommandPntr->Archive(&Archive, true);
  if (Status != B_OK) {
    Request.Fail(Status, "Pre-duplication failed to archive Command \"%s\" into a BMessage",
                 CommandPntr->Name());
    return;
  }
  Command* CopyPntr = InstantiateAs<Command>(&Archive);
  if (CopyPntr == nullptr) {
    Request.Fail(B_ERROR, "Failed to instantiate a duplicate of Command \"%s\"",
                 CommandPntr->Name());
    return;
  }
  CopyPntr->SetName(NewName);
  g_App->InternalAddCommandGuts(CopyPntr, CopyPntr->Name(), 0);
  const std::string CopyName(CopyPntr->Name());
  // Recomputing the relations destroys a subsidiary copy that is left
  // without a parent: only a copy still registered is touched.
  g_App->UpdateAncestry();
  if (g_App->IsRegisteredAs(CopyName, CopyPntr)) {
    CopyPntr->SetStateRecursive(CS_EDITING);
    CopyPntr->ChangeHappened(true);
  } else {
    g_App->ChangeHappened(true);
  }
  Request.Succeed();
}

namespace {

void StartEditing(Command* CommandPntr, ScriptingRequest& Request) {
  if (CommandPntr->m_CommandState != CS_READY_TO_RUN) {
    Request.Fail(B_BUSY, "Can't edit Command named \"%s\" because it is busy %s",
                 CommandPntr->Name(), StateName(CommandPntr));
    return;
  }
  CommandPntr->m_CopyOfCommandBeforeEditing = std::make_unique<BMessage>(B_ARCHIVED_OBJECT);
  status_t Status = CommandPntr->Archive(CommandPntr->m_CopyOfCommandBeforeEditing.get(), true);
  if (Status != B_OK) {
    CommandPntr->m_CopyOfCommandBeforeEditing.reset();
    Request.Fail(Status,
                 "Failed to make a backup copy of Command named \"%s\" before starting editing.  "
                 "Editing operation aborted",
                 CommandPntr->Name());
    return;
  }
  CommandPntr->SetStateRecursive(CS_EDITING);
  Request.Succeed();
}

// Refuses to cancel an edit when the name the Command had before it, or the
// file name of that name, was taken by another Command meanwhile: the
// restored Command would replace it, or share its files. True when the
// request was failed.
bool RefuseTakenFormerName(const Command* CommandPntr, ScriptingRequest& Request) {
  const BMessage* CopyPntr = CommandPntr->m_CopyOfCommandBeforeEditing.get();
  const char* FormerName = CommandPntr->Name();
  if (CopyPntr != nullptr) FormerName = CopyPntr->GetString("_name", FormerName);
  const Command* HolderPntr = g_App->InternalFindCommand(FormerName);
  if (HolderPntr == nullptr || HolderPntr == CommandPntr ||
      HolderPntr->m_CommandAncestor == CommandPntr)
    HolderPntr = g_App->FindCommandSharingPaths(FormerName, CommandPntr);
  if (HolderPntr == nullptr) return false;
  Request.Fail(B_NAME_IN_USE,
               "Can't cancel editing of Command named \"%s\" because Command \"%s\" has taken "
               "its former name \"%s\" (or its file name) meanwhile.  Rename or delete \"%s\" "
               "first, or finish editing instead",
               CommandPntr->Name(), HolderPntr->Name(), FormerName, HolderPntr->Name());
  return true;
}

void CancelEditing(Command* CommandPntr, ScriptingRequest& Request) {
  if (!CommandPntr->IsEditing()) {
    Request.Fail(B_BUSY,
                 "Can't cancel editing of Command named \"%s\" because it is %s instead of %s",
                 CommandPntr->Name(), StateName(CommandPntr), g_CommandStateNames[CS_EDITING]);
    return;
  }
  if (RefuseTakenFormerName(CommandPntr, Request)) return;
  Command* RestoredPntr = InstantiateAs<Command>(CommandPntr->m_CopyOfCommandBeforeEditing.get());
  // A rename during the edit is undone too, and the records go back with it.
  KalvaneApp::FamilyNameList EditedNames = g_App->FamilyNames(*CommandPntr);
  if (RestoredPntr == nullptr) g_App->FamilyDeleted(*CommandPntr);
  std::vector<StockFile> EditedFiles = OwnStockFiles(CommandPntr);
  g_App->InternalRemoveCommand(CommandPntr);
  Request.Succeed();
  if (RestoredPntr != nullptr) {
    g_App->InternalAddCommand(RestoredPntr);
    g_App->FamilyRenamed(*RestoredPntr, EditedNames);
    RestoredPntr->SetStateRecursive(CS_READY_TO_RUN);
    RestoredPntr->ChangeHappened(true);
    // A rename during the edit moved the files: they go back with the name.
    MoveStockFiles(EditedFiles, OwnStockFiles(RestoredPntr), RestoredPntr->Name(), Request);
  } else {
    g_App->ChangeHappened(true);
  }
  delete CommandPntr;
}

void FinishEditing(Command* CommandPntr, ScriptingRequest& Request) {
  if (!CommandPntr->IsEditing()) {
    Request.Fail(B_BUSY,
                 "Can't finish editing of Command named \"%s\" because it is %s instead of %s",
                 CommandPntr->Name(), StateName(CommandPntr), g_CommandStateNames[CS_EDITING]);
    return;
  }
  CommandPntr->m_CopyOfCommandBeforeEditing.reset();
  CommandPntr->SetStateRecursive(CS_READY_TO_RUN);
  Request.Succeed();
}

}  // namespace

void CommandScriptEdit(Command* CommandPntr, ScriptingRequest& Request) {
  if (Request.IsDirect(B_GET_PROPERTY)) {
    Request.ReplyPntr->AddBool("result", CommandPntr->IsEditing());
    Request.Succeed();
    return;
  }
  // A subsidiary follows its ancestor's edit state; this also comes before
  // the generic failure of unsupported Edit requests.
  if (CommandPntr->IsSubsidiary()) {
    Request.Fail(
        B_BUSY,
        "Can't change edit state of Command named \"%s\" because it is a subsidiary.  Edit the "
        "ancestor \"%s\" instead or make it non-subsidiary",
        CommandPntr->Name(), AncestorName(CommandPntr));
    return;
  }
  switch (Request.What) {
    case B_CREATE_PROPERTY: StartEditing(CommandPntr, Request); break;
    case B_DELETE_PROPERTY: CancelEditing(CommandPntr, Request); break;
    case B_EXECUTE_PROPERTY: FinishEditing(CommandPntr, Request); break;
    default: break;
  }
}

void CommandScriptTemplate(Command* CommandPntr, ScriptingRequest& Request) {
  if (!GetOrSetEditedText(CommandPntr, Request, "Template", &CommandPntr->m_Template)) return;
  // An own Template means the Command no longer follows its Model.
  CommandPntr->UserDataDelete(kOriginalModelKey);
  CommandPntr->ChangeHappened(true);
  Request.Succeed();
}

void CommandScriptCommandLine(Command* CommandPntr, ScriptingRequest& Request) {
  if (!Request.IsDirect(B_GET_PROPERTY)) return;
  std::string Problem;
  if (CommandPntr->ExpandTemplateIntoCommandLine(&Problem) != B_OK) {
    Request.Fail(CommandPntr->m_CommandLineStatus, "%s.", Problem.c_str());
    return;
  }
  Request.ReplyPntr->AddString("result", CommandPntr->m_CommandLine);
  Request.Succeed();
}
