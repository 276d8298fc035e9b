// Specifier resolution, from the application down to Commands, Fields and
// UserData. Each class first resolves its sub-objects (by name or index,
// whatever the specifier's position), then claims the innermost specifier
// when its own table lists the property and kind, and otherwise leaves the
// specifier to its parent class.

#include "app/KalvaneApp.h"
#include "model/BaseChangeScriptable.h"
#include "model/Command.h"
#include "model/Field.h"
#include "scripting/StatusSuite.h"
#include "scripting/PropertyNumbers.h"
#include "scripting/PropertyTables.h"
#include "scripting/ScriptingReply.h"
#include "scripting/SubObjectSpecifier.h"

namespace {

bool IsSubObjectSpecifier(const char* PropertyNamePntr, PropertyNumbersEnum SubObjectProperty,
                          int32 SpecificationKind) {
  return PropertyNumberOf(PropertyNamePntr) == SubObjectProperty &&
         (SpecificationKind == B_NAME_SPECIFIER || SpecificationKind == B_INDEX_SPECIFIER);
}

}  // namespace

BHandler* KalvaneApp::ResolveSpecifier(BMessage* MessagePntr, int32 Index,
                                       BMessage* SpecifierMsgPntr, int32 SpecificationKind,
                                       const char* PropertyNamePntr) {
  if (IsSubObjectSpecifier(PropertyNamePntr, PN_COMMAND, SpecificationKind)) {
    Command* CommandPntr = nullptr;
    SubObjectLookup Lookup =
        LookUpSubObject(m_CommandMap, SpecifierMsgPntr, SpecificationKind, &CommandPntr);
    switch (Lookup.m_Outcome) {
      case SOL_FOUND: MessagePntr->PopSpecifier(); return CommandPntr;
      case SOL_NAME_MISSING:
        ReplySpecifierFailure(MessagePntr, B_BAD_SCRIPT_SYNTAX,
                              "\"%s\" string field is missing in the scripting specifier for "
                              "the \"%s\" property",
                              "name", PropertyNamePntr);
        return nullptr;
      case SOL_NAME_NOT_FOUND:
        ReplySpecifierFailure(MessagePntr, B_NAME_NOT_FOUND,
                              "Property \"%s\" sub-object specified by name \"%s\" not found",
                              PropertyNamePntr, Lookup.m_Name);
        return nullptr;
      case SOL_INDEX_MISSING:
        ReplySpecifierFailure(MessagePntr, B_BAD_SCRIPT_SYNTAX,
                              "\"%s\" field is missing in the scripting specifier for the "
                              "\"%s\" property",
                              "index", PropertyNamePntr);
        return nullptr;
      case SOL_INDEX_OUT_OF_RANGE:
        ReplySpecifierFailure(MessagePntr, B_BAD_INDEX,
                              "\"%s\" field for property \"%s\" is %d, which is not between 0 "
                              "and %d",
                              "index", PropertyNamePntr, int(Lookup.m_Index),
                              int(m_CommandMap.size()) - 1);
        return nullptr;
      case SOL_WALK_ENDED_EARLY:
        ReplySpecifierFailure(MessagePntr, B_ERROR,
                              "KalvaneApp::ResolveSpecifier shouldn't happen");
        return nullptr;
    }
  }
  if (Index == 0 &&
      (IsItOurScriptingCommand(g_AppScriptingPropertyList, PropertyNamePntr, SpecificationKind) ||
       IsItOurScriptingCommand(g_StatusAppPropertyList, PropertyNamePntr, SpecificationKind)))
    return this;
  return BApplication::ResolveSpecifier(MessagePntr, Index, SpecifierMsgPntr, SpecificationKind,
                                        PropertyNamePntr);
}

BHandler* Command::ResolveSpecifier(BMessage* MessagePntr, int32 Index, BMessage* SpecifierMsgPntr,
                                    int32 SpecificationKind, const char* PropertyNamePntr) {
  if (IsSubObjectSpecifier(PropertyNamePntr, PN_FIELD, SpecificationKind)) {
    Field* FieldPntr = nullptr;
    SubObjectLookup Lookup =
        LookUpSubObject(m_FieldMap, SpecifierMsgPntr, SpecificationKind, &FieldPntr);
    switch (Lookup.m_Outcome) {
      case SOL_FOUND: MessagePntr->PopSpecifier(); return FieldPntr;
      case SOL_NAME_MISSING:
        ReplySpecifierFailure(MessagePntr, B_BAD_SCRIPT_SYNTAX,
                              "\"%s\" string field is missing in the scripting specifier for "
                              "the \"%s\" property",
                              "name", PropertyNamePntr);
        return nullptr;
      case SOL_NAME_NOT_FOUND:
        ReplySpecifierFailure(MessagePntr, B_NAME_NOT_FOUND,
                              "Property \"%s\" sub-object specified by name \"%s\" not found "
                              "inside Command named \"%s\"",
                              PropertyNamePntr, Lookup.m_Name, Name());
        return nullptr;
      case SOL_INDEX_MISSING:
        ReplySpecifierFailure(MessagePntr, B_BAD_SCRIPT_SYNTAX,
                              "\"%s\" field is missing in the scripting specifier for the "
                              "\"%s\" property of Command \"%s\"",
                              "index", PropertyNamePntr, Name());
        return nullptr;
      case SOL_INDEX_OUT_OF_RANGE:
        ReplySpecifierFailure(MessagePntr, B_BAD_INDEX,
                              "\"%s\" field for property \"%s\" is %d, which is not between 0 "
                              "and %d, for Command \"%s\"",
                              "index", PropertyNamePntr, int(Lookup.m_Index),
                              int(m_FieldMap.size()) - 1, Name());
        return nullptr;
      case SOL_WALK_ENDED_EARLY:
        ReplySpecifierFailure(MessagePntr, B_ERROR, "Command::ResolveSpecifier shouldn't happen");
        return nullptr;
    }
  }
  if (Index == 0 &&
      (IsItOurScriptingCommand(g_CommandScriptingPropertyList, PropertyNamePntr,
                               SpecificationKind) ||
       IsItOurScriptingCommand(g_StatusCommandPropertyList, PropertyNamePntr, SpecificationKind)))
    return this;
  return BaseChangeScriptable::ResolveSpecifier(MessagePntr, Index, SpecifierMsgPntr,
                                                SpecificationKind, PropertyNamePntr);
}

BHandler* Field::ResolveSpecifier(BMessage* MessagePntr, int32 Index, BMessage* SpecifierMsgPntr,
                                  int32 SpecificationKind, const char* PropertyNamePntr) {
  if (Index == 0 &&
      IsItOurScriptingCommand(g_FieldScriptingPropertyList, PropertyNamePntr, SpecificationKind))
    return this;
  return BaseChangeScriptable::ResolveSpecifier(MessagePntr, Index, SpecifierMsgPntr,
                                                SpecificationKind, PropertyNamePntr);
}

BHandler* BaseChangeScriptable::ResolveSpecifier(BMessage* MessagePntr, int32 Index,
                                                 BMessage* SpecifierMsgPntr,
                                                 int32 SpecificationKind,
                                                 const char* PropertyNamePntr) {
  if (Index == 0 &&
      IsItOurScriptingCommand(g_UserDataScriptingPropertyList, PropertyNamePntr, SpecificationKind))
    return this;
  return BHandler::ResolveSpecifier(MessagePntr, Index, SpecifierMsgPntr, SpecificationKind,
                                    PropertyNamePntr);
}
