// Running and stopping a Command, its Trigger, relatives, flags, log,
// stock paths and Fields.
#include <string>

#include "app/KalvaneApp.h"
#include "cmdline/FixedMagicWords.h"
#include "model/Command.h"
#include "scripting/CommandScripting.h"
#include "scripting/StatusSuite.h"

namespace {

// Relations may have changed: recompute them, which can destroy this
// Command (a subsidiary left without a parent). Only a Command that is
// still registered is touched again.
void RecalculateAndTouch(Command* CommandPntr) {
  // The name is copied because UpdateAncestry can destroy the Command, after which Name() could no
  // longer be called on it.
  const std::string Name(CommandPntr->Name());
  g_App->UpdateAncestry(CommandPntr);
  // Until this check passes, CommandPntr serves only as an address to compare, not as an object to
  // use. Callers don't learn the outcome, so they must treat the Command as gone once this
  // function returns.
  if (g_App->IsRegisteredAs(Name, CommandPntr)) CommandPntr->ChangeHappened(false);
}

}  // namespace

// Execute starts the Command, delete stops it and a direct get reports its state. Any other
// operation falls through with the request unanswered.
void CommandScriptRun(Command* CommandPntr, ScriptingRequest& Request) {
  // Starting and stopping do not look at the specifier kind.
  if (Request.What == B_EXECUTE_PROPERTY) {
    // StartRun supplies both halves of the outcome: its return value becomes the error code, and
    // it gets the request's own text buffer, with its size, for the message. That is why this
    // branch calls neither Succeed nor Fail.
    Request.ErrorCode = CommandPntr->StartRun(Request.ErrorText, int(Request.ErrorTextSize));
  } else if (Request.What == B_DELETE_PROPERTY) {
    StopRunWithGrace(CommandPntr, Request);
  } else if (Request.IsDirect(B_GET_PROPERTY)) {
    // The two bools together tell the cases apart. A Command waiting for its subsidiaries gives
    // result true and waiting true, one that is running itself gives true and false, and an idle
    // one gives false and false.
    Request.ReplyPntr->AddBool("result", CommandPntr->IsRunningOrWaiting());
    Request.ReplyPntr->AddBool("waiting", CommandPntr->m_CommandState == CS_WAIT_SUBSIDIARY);
    Request.Succeed();
  }
}

// Setting the Trigger can change which Command is the parent, so this handler does more than store
// text: it parses the new Trigger and then recomputes the relations.
void CommandScriptTrigger(Command* CommandPntr, ScriptingRequest& Request) {
  // False covers a get that was already answered, a set that was refused and an operation that
  // isn't supported. Everything below therefore runs only after a set has stored its text.
  if (!GetOrSetEditedText(CommandPntr, Request, "Trigger", &CommandPntr->m_Trigger)) return;
  // The prefix has to come off before the parse, so that ParseTriggerString works on the Trigger
  // that remains.
  CommandPntr->TakeDisabledPrefixFromTrigger();
  CommandPntr->ParseTriggerString();
  CommandPntr->ChangeHappened(true);
  // This comes after the parse, since the relations depend on the new Trigger, and after the last
  // direct use of CommandPntr, since the Command may not survive it.
  RecalculateAndTouch(CommandPntr);
  // Touches only the request, so it is valid even when the Command has just been destroyed.
  Request.Succeed();
}

// Answers with the children, filtered on request, and adds the ancestor and the parent when there
// are any. It changes nothing in the Command.
void CommandScriptChildren(Command* CommandPntr, ScriptingRequest& Request) {
  if (!Request.IsDirect(B_GET_PROPERTY)) return;
  bool WantSubsidiary = true;
  bool WantRegular = true;
  bool OnlySubsidiary;
  // The filter is optional. Without a "subsidiary" bool both kinds stay wanted; true keeps only
  // the subsidiary children, and false keeps only the others.
  if (Request.MessagePntr->FindBool("subsidiary", &OnlySubsidiary) == B_OK) {
    WantSubsidiary = OnlySubsidiary;
    WantRegular = !OnlySubsidiary;
  }
  // Each AddString under the same name appends to the "result" array, so the reply keeps the order
  // of m_CommandChildren. With no matching child the reply has no "result" field at all, yet the
  // request still succeeds.
  for (Command* ChildPntr : CommandPntr->m_CommandChildren) {
    if (ChildPntr->IsSubsidiary() ? WantSubsidiary : WantRegular)
      Request.ReplyPntr->AddString("result", ChildPntr->Name());
  }
  // A Command without an ancestor or a parent gets no such field, rather than an empty string, so
  // the receiver has to allow for either being absent.
  if (CommandPntr->m_CommandAncestor != nullptr)
    Request.ReplyPntr->AddString("ancestor", CommandPntr->m_CommandAncestor->Name());
  if (CommandPntr->m_CommandParent != nullptr)
    Request.ReplyPntr->AddString("parent", CommandPntr->m_CommandParent->Name());
  Request.Succeed();
}

namespace {

// Reads the bool "data" of a flag's set; false after failing the request.
bool ReadFlagValue(Command* CommandPntr, ScriptingRequest& Request, bool* ValuePntr) {
  // The caller's variable starts uninitialised, so it may be read only when this function returns
  // true.
  status_t Status = Request.MessagePntr->FindBool("data", ValuePntr);
  if (Status == B_OK) return true;
  Request.Fail(Status,
               "Need to specify a \"%s\" boolean value to set the \"%s\" property.  Was for "
               "Command \"%s\"",
               "data", Request.PropertyNamePntr, CommandPntr->Name());
  return false;
}

}  // namespace

// FlagPntr must point to a flag inside CommandPntr, since the change is recorded on that Command.
// Unlike the texts and the Fields, a flag can be set in any state: there is no check for edit mode
// here.
void CommandScriptFlag(Command* CommandPntr, ScriptingRequest& Request, bool* FlagPntr) {
  if (Request.IsDirect(B_GET_PROPERTY)) {
    Request.ReplyPntr->AddBool("result", *FlagPntr);
    Request.Succeed();
  } else if (Request.IsDirect(B_SET_PROPERTY)) {
    bool NewValue;
    // A missing or wrongly typed "data" has already failed the request, so the flag keeps its old
    // value and no change is recorded.
    if (!ReadFlagValue(CommandPntr, Request, &NewValue)) return;
    *FlagPntr = NewValue;
    CommandPntr->ChangeHappened(true);
    Request.Succeed();
  }
}

// A flag whose change also changes the relations.
void CommandScriptSubsidiary(Command* CommandPntr, ScriptingRequest& Request) {
  // The shared handler returns nothing, so the operation and the error code are tested again
  // afterwards to learn whether a set really stored a value. A get or a failed set leaves the
  // relations alone. The recomputing comes last because it can destroy the Command, for example
  // when the flag is turned on and the Trigger names no existing Command.
  CommandScriptFlag(CommandPntr, Request, &CommandPntr->m_Subsidiary);
  if (Request.IsDirect(B_SET_PROPERTY) && Request.ErrorCode == B_OK)
    RecalculateAndTouch(CommandPntr);
}

// Reading is destructive: the accumulated text moves to the reply and the Command starts again
// with an empty log. Two clients that poll the same Command would each get only part of the
// output.
void CommandScriptLog(Command* CommandPntr, ScriptingRequest& Request) {
  if (!Request.IsDirect(B_GET_PROPERTY)) return;
  // The message takes its own copy of the text, so clearing the member on the next line doesn't
  // affect the reply. The order of the two lines matters.
  Request.ReplyPntr->AddString("result", CommandPntr->m_LogAccumulated);
  CommandPntr->m_LogAccumulated.clear();
  Request.Succeed();
}

void CommandScriptPaths(Command* CommandPntr, ScriptingRequest& Request) {
  if (!Request.IsDirect(B_GET_PROPERTY)) return;
  std::string Name, LogFile, TempDir, WorkDir;
  // One call fills all four strings. The reply then names each by its stock word instead of using
  // the usual "result", so that a client can pick out the one it wants.
  CommandPntr->GetStockNamesAndPaths(&Name, &LogFile, &TempDir, &WorkDir);
  Request.ReplyPntr->AddString(g_NameKLVName, Name);
  Request.ReplyPntr->AddString(g_NameKLVLogFile, LogFile);
  Request.ReplyPntr->AddString(g_NameKLVTempDir, TempDir);
  Request.ReplyPntr->AddString(g_NameKLVWorkDir, WorkDir);
  Request.Succeed();
}

// Handles only counting and creating, the operations on the Command's set of Fields. A request to
// an existing Field is answered by Field::MessageReceived.
void CommandScriptField(Command* CommandPntr, ScriptingRequest& Request) {
  // Counting needs no edit mode, since it changes nothing.
  if (Request.IsDirect(B_COUNT_PROPERTIES)) {
    Request.ReplyPntr->AddInt32("result", int32(CommandPntr->m_FieldMap.size()));
    Request.Succeed();
    return;
  }
  if (!Request.IsDirect(B_CREATE_PROPERTY)) return;
  // Without a name the new Field is called "Unnamed". A second create without a name then fails
  // with B_NAME_IN_USE until the first Field is renamed or deleted.
  const char* FieldName = Request.MessagePntr->GetString("name", "Unnamed");
  // The state is checked before the name, so a Command that isn't being edited answers B_BUSY even
  // when the name is taken as well.
  if (!CommandPntr->IsEditing()) {
    Request.Fail(B_BUSY,
                 "Can't create a Field named \"%s\" because the related Command named \"%s\" "
                 "isn't in edit mode",
                 FieldName, CommandPntr->Name());
    return;
  }
  if (CommandPntr->DoesNamedFieldExist(FieldName)) {
    Request.Fail(B_NAME_IN_USE,
                 "Can't create a Field named \"%s\" because it already exists inside Command "
                 "\"%s\"",
                 FieldName, CommandPntr->Name());
    return;
  }
  // The new Field passes to the Command here and is not freed by this function. The name check
  // above has to come first, because the Fields are kept in a map keyed by name.
  CommandPntr->InternalAddField(new Field(FieldName));
  CommandPntr->ChangeHappened(true);
  Request.Succeed();
}
