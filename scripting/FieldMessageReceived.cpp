// A Field's answer to a scripting request for one of its own properties.
#include "model/Command.h"
#include "model/Field.h"
#include "scripting/PropertyNumbers.h"
#include "scripting/PropertyTables.h"
#include "scripting/ScriptingReply.h"
#include "scripting/ScriptingRequest.h"
#include "scripting/ScriptingSkeleton.h"

namespace {

// Reads the string "data" of a set; false after failing the request.
bool ReadNewText(Field* FieldPntr, ScriptingRequest& Request, const char* PropertyName,
                 const char** TextPntr) {
  status_t Status = Request.MessagePntr->FindString("data", TextPntr);
  if (Status == B_OK) return true;
  Request.Fail(Status,
               "Need to specify a \"%s\" string value to set the %s property from.  Was for "
               "Field \"%s\" of Command \"%s\"",
               "data", PropertyName, FieldPntr->Name(), FieldPntr->m_OwnerCommand->Name());
  return false;
}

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
  if (OwnerPntr->DoesNamedFieldExist(NewName)) {
    Request.Fail(B_NAME_IN_USE,
                 "Field named \"%s\" already exists in Command \"%s\", can't rename \"%s\" to it",
                 NewName, OwnerPntr->Name(), FieldPntr->Name());
    return;
  }
  // The map is keyed by the Field's own name: out, rename, back in.
  OwnerPntr->InternalRemoveField(FieldPntr);
  FieldPntr->SetName(NewName);
  OwnerPntr->InternalAddField(FieldPntr);
  FieldPntr->ChangeHappened(true);
  Request.Succeed();
}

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
  FieldPntr->m_Value = NewValue;
  FieldPntr->ChangeHappened(true);
  Request.Succeed();
}

// Destroys the Field on success.
void Delete(Field* FieldPntr, ScriptingRequest& Request) {
  Command* OwnerPntr = FieldPntr->m_OwnerCommand;
  if (!OwnerPntr->IsEditing()) {
    Request.Fail(B_BUSY,
                 "Can't delete Field named \"%s\" because the related Command named \"%s\" "
                 "isn't in edit mode",
                 FieldPntr->Name(), OwnerPntr->Name());
    return;
  }
  OwnerPntr->InternalRemoveField(FieldPntr);
  OwnerPntr->ChangeHappened(true);
  delete FieldPntr;
  Request.Succeed();
}

void DispatchFieldProperty(Field* FieldPntr, PropertyNumbersEnum Property,
                           ScriptingRequest& Request) {
  switch (Property) {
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

void Field::MessageReceived(BMessage* MessagePntr) {
  InnermostSpecifier Specifier;
  if (!ReadOwnScriptingRequest(MessagePntr, g_FieldScriptingPropertyList,
                               g_PropertyNames[PN_FIELD], &Specifier)) {
    BaseChangeScriptable::MessageReceived(MessagePntr);
    return;
  }
  BMessage ReplyMessage(B_REPLY);
  char ErrorText[2048];
  ScriptingRequest Request(MessagePntr, &ReplyMessage, Specifier, ErrorText, sizeof(ErrorText));
  if (m_OwnerCommand == nullptr) {
    Request.Fail(B_ERROR,
                 "Can't do anything to Field named \"%s\" because it isn't part of a Command.  "
                 "How did you even send a scripting message to it?",
                 Name());
  } else {
    FormatUnsupportedOperation(ErrorText, sizeof(ErrorText), MessagePntr->what, Specifier,
                               "of the Field object named \"%s\" which is part of Command "
                               "named \"%s\"",
                               Name(), m_OwnerCommand->Name());
    // After this the Field may be gone (deleted).
    DispatchFieldProperty(this, PropertyNumberOf(Specifier.PropertyNamePntr), Request);
  }
  SendScriptingReply(MessagePntr, &ReplyMessage, Request.ErrorCode, ErrorText);
}
