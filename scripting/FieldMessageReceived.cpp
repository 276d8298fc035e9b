// A Field's answer to a scripting request for one of its own properties.
#include <string>

#include "model/Command.h"
#include "model/Field.h"
#include "scripting/PropertyTables.h"
#include "scripting/ScriptingRequest.h"

namespace {

// Reads the string "data" of a set; false after failing the request.
bool ReadNewText(Field* FieldPntr, ScriptingRequest& Request, const char* PropertyName,
                 const char** TextPntr) {
  // The error text names the owner too, so m_OwnerCommand must not be null here.
  // DispatchFieldProperty makes sure of that before any setter runs.
  return Request.ReadDataString(PropertyName, TextPntr, "Field \"%s\" of Command \"%s\"",
                                FieldPntr->Name(), FieldPntr->m_OwnerCommand->Name());
}

// Renames the Field after three checks, in this order: there is a text, the owner is being edited,
// and the name is free. Each failed check leaves the Field and the owner's map as they were.
void SetName(Field* FieldPntr, ScriptingRequest& Request) {
  const char* NewName = nullptr;
  if (!ReadNewText(FieldPntr, Request, "Name", &NewName)) return;
  Command* OwnerPntr = FieldPntr->m_OwnerCommand;
  if (!OwnerPntr->IsEditing()) {
    Request.Fail(B_BUSY,
                 "Can't change name of Field named \"%s\" to \"%s\" because the related "
                 "Command named \"%s\" isn't in edit mode",
                 FieldPntr->Name(), NewName, OwnerPntr->Name());
    return;
  }
  // The Field is still in its owner's map at this point, so its own present name counts as taken:
  // setting "SourceDir" on a Field already called SourceDir fails with B_NAME_IN_USE.
  if (OwnerPntr->DoesNamedFieldExist(NewName)) {
    Request.Fail(B_NAME_IN_USE,
                 "Field named \"%s\" already exists in Command \"%s\", can't rename \"%s\" to it",
                 NewName, OwnerPntr->Name(), FieldPntr->Name());
    return;
  }
  // The map is keyed by the Field's own name: out, rename, back in.
  OwnerPntr->InternalRemoveField(FieldPntr);
  // The name may change only while the Field is out of the map. Changed in place, it would no
  // longer match the key it is stored under, and later lookups or removals would miss it.
  FieldPntr->SetName(NewName);
  OwnerPntr->InternalAddField(FieldPntr);
  FieldPntr->ChangeHappened(true);
  Request.Succeed();
}

// Follows the same checks as SetName, without the one for duplicates, since several Fields may
// hold the same Value.
void SetValue(Field* FieldPntr, ScriptingRequest& Request) {
  const char* NewValue = nullptr;
  if (!ReadNewText(FieldPntr, Request, "Value", &NewValue)) return;
  if (!FieldPntr->m_OwnerCommand->IsEditing()) {
    Request.Fail(B_BUSY,
                 "Can't change Value of Field named \"%s\" to \"%s\" because the related "
                 "Command named \"%s\" isn't in edit mode",
                 FieldPntr->Name(), NewValue, FieldPntr->m_OwnerCommand->Name());
    return;
  }
  // The Value is no part of the map's key, so the Field can stay in the map while it changes. An
  // empty text is accepted like any other.
  FieldPntr->m_Value = NewValue;
  FieldPntr->ChangeHappened(true);
  Request.Succeed();
}

// Destroys the Field on success.
void Delete(Field* FieldPntr, ScriptingRequest& Request) {
  // The owner is kept in a local variable because it is needed for the check, the removal and the
  // notice of the change.
  Command* OwnerPntr = FieldPntr->m_OwnerCommand;
  if (!OwnerPntr->IsEditing()) {
    Request.Fail(B_BUSY,
                 "Can't delete Field named \"%s\" because the related Command named \"%s\" "
                 "isn't in edit mode",
                 FieldPntr->Name(), OwnerPntr->Name());
    return;
  }
  // The Field leaves the map before it is deleted, so the owner never holds a pointer to a
  // destroyed Field. The change is recorded on the owner, not on the Field, which is about to
  // disappear.
  OwnerPntr->InternalRemoveField(FieldPntr);
  OwnerPntr->ChangeHappened(true);
  delete FieldPntr;
  // Only the request is used after the delete. Callers up to Field::MessageReceived must likewise
  // leave the Field alone from here on.
  Request.Succeed();
}

// Hands the request to the operation it names. The Field may be gone
// afterwards (deleted).
void DispatchFieldProperty(Field* FieldPntr, ScriptingRequest& Request) {
  // This guard comes before the switch because the setters and Delete use m_OwnerCommand without
  // checking it. It refuses every operation on a Field without an owner, even a plain get of its
  // name.
  if (FieldPntr->m_OwnerCommand == nullptr) {
    Request.Fail(B_ERROR,
                 "Can't do anything to Field named \"%s\" because it isn't part of a Command.  "
                 "How did you even send a scripting message to it?",
                 FieldPntr->Name());
    return;
  }
  // A property or operation with no branch here leaves the request neither succeeded nor failed.
  switch (PropertyNumberOf(Request.PropertyNamePntr)) {
    case PN_NAME:
      if (Request.IsDirect(B_GET_PROPERTY)) {
        Request.ReplyPntr->AddString("result", FieldPntr->Name());
        Request.Succeed();
      } else if (Request.IsDirect(B_SET_PROPERTY)) {
        SetName(FieldPntr, Request);
      }
      break;
    case PN_SERIAL:
      if (Request.IsDirect(B_GET_PROPERTY)) {
        Request.ReplyPntr->AddInt32("result", FieldPntr->GetSerial());
        Request.Succeed();
      }
      break;
    case PN_FIELD:
      // Only the operation is tested, not the kind of specifier, unlike the IsDirect tests of the
      // other cases. Here the property name "Field" stands for the Field itself, so deleting it
      // removes this object.
      if (Request.What == B_DELETE_PROPERTY) Delete(FieldPntr, Request);
      break;
    case PN_VALUE:
      if (Request.IsDirect(B_GET_PROPERTY)) {
        Request.ReplyPntr->AddString("result", FieldPntr->m_Value);
        Request.Succeed();
      } else if (Request.IsDirect(B_SET_PROPERTY)) {
        SetValue(FieldPntr, Request);
      }
      break;
    default: break;
  }
}

}  // namespace

// Offers the message to the Field's own properties and passes it to the base class only when
// AnswerScriptingRequest returns false. Since the handler may delete this Field, no member may be
// used after a true result.
void Field::MessageReceived(BMessage* MessagePntr) {
  std::string Description;
  // Without an owner the description stays empty, which avoids following a null pointer;
  // DispatchFieldProperty then refuses the request. The text is built before the handler runs,
  // while the Field and its owner still exist.
  if (m_OwnerCommand != nullptr)
    Description = "of the Field object named \"" + std::string(Name()) +
                  "\" which is part of Command named \"" + m_OwnerCommand->Name() + "\"";
  if (!AnswerScriptingRequest(
          MessagePntr, g_FieldScriptingPropertyList, g_PropertyNames[PN_FIELD], Description,
          [this](ScriptingRequest& Request) { DispatchFieldProperty(this, Request); }))
    BaseChangeScriptable::MessageReceived(MessagePntr);
}
