// Specifier resolution, from the application down to Commands, Fields and
// UserData. Each class first resolves its sub-objects (by name or index,
// whatever the specifier's position), then claims the innermost specifier
// when its own table lists the property and kind, and otherwise leaves the
// specifier to its parent class.

#include <string>

#include "app/KalvaneApp.h"
#include "model/BaseChangeScriptable.h"
#include "model/Command.h"
#include "model/Field.h"
#include "scripting/PropertyTables.h"
#include "scripting/ScriptingRequest.h"

namespace {

// A sub-object (a Command of the application, a Field of a Command) named
// by a name or an index specifier.
enum SubObjectLookupEnum {
  SOL_FOUND = 0,
  SOL_NAME_MISSING,        // the specifier has no string "name"
  SOL_NAME_NOT_FOUND,      // no sub-object of that name
  SOL_INDEX_MISSING,       // the specifier has no int32 "index"
  SOL_INDEX_OUT_OF_RANGE,  // below 0, or not below the number of sub-objects
  SOL_WALK_ENDED_EARLY     // the map ended before the index (shouldn't happen)
};

struct SubObjectLookup {
  SubObjectLookupEnum m_Outcome = SOL_NAME_MISSING;
  const char* m_Name = "";  // the name asked for, when a name specifier
  int32 m_Index = 0;        // the index asked for, when an index specifier
};

// The entry at a position in name order: the registry's tree counts its
// subtrees, so it finds the entry in O(log n); a Command's few Fields are
// walked.
template <class MapType>
typename MapType::const_iterator EntryAt(const MapType& Map, int32 Index) {
  if constexpr (requires { Map.find_by_order(0); }) {
    return Map.find_by_order(Index);
  } else {
    auto Walk = Map.begin();
    for (int32 Position = 0; Position < Index && Walk != Map.end(); Position++) Walk++;
    return Walk;
  }
}

// Looks the specifier (kind B_NAME_SPECIFIER or B_INDEX_SPECIFIER) up in a
// name-ordered map of sub-objects; on SOL_FOUND *FoundPntr is the object.
template <class MapType>
SubObjectLookup LookUpSubObject(const MapType& Map, const BMessage* SpecifierMsgPntr,
                                int32 SpecificationKind, typename MapType::mapped_type* FoundPntr) {
  SubObjectLookup Lookup;
  if (SpecificationKind == B_NAME_SPECIFIER) {
    if (SpecifierMsgPntr == nullptr ||
        SpecifierMsgPntr->FindString("name", &Lookup.m_Name) != B_OK) {
      Lookup.m_Name = "";
      Lookup.m_Outcome = SOL_NAME_MISSING;
      return Lookup;
    }
    auto Found = Map.find(Lookup.m_Name);
    if (Found == Map.end()) {
      Lookup.m_Outcome = SOL_NAME_NOT_FOUND;
      return Lookup;
    }
    *FoundPntr = Found->second;
    Lookup.m_Outcome = SOL_FOUND;
    return Lookup;
  }

  if (SpecifierMsgPntr == nullptr ||
      SpecifierMsgPntr->FindInt32("index", &Lookup.m_Index) != B_OK) {
    Lookup.m_Outcome = SOL_INDEX_MISSING;
    return Lookup;
  }
  if (Lookup.m_Index < 0 || Lookup.m_Index >= static_cast<int32>(Map.size())) {
    Lookup.m_Outcome = SOL_INDEX_OUT_OF_RANGE;
    return Lookup;
  }
  auto Walk = EntryAt(Map, Lookup.m_Index);
  if (Walk == Map.end()) {
    Lookup.m_Outcome = SOL_WALK_ENDED_EARLY;
    return Lookup;
  }
  *FoundPntr = Walk->second;
  Lookup.m_Outcome = SOL_FOUND;
  return Lookup;
}

// Who holds the sub-objects, as the failure texts name it.
struct SubObjectOwner {
  const char* m_ClassName;    // of the resolver, for a failure that shouldn't happen
  const char* m_CommandName;  // the Command holding Fields; null for the application
};

// The tail that names the owning Command after Lead, or nothing for the
// application.
std::string OwnerTail(const SubObjectOwner& Owner, const char* Lead) {
  if (Owner.m_CommandName == nullptr) return "";
  return std::string(Lead) + "\"" + Owner.m_CommandName + "\"";
}

// Answers a sub-object specifier that names no sub-object of the Count
// held by Owner.
void ReplySubObjectFailure(BMessage* MessagePntr, const SubObjectLookup& Lookup,
                           const char* PropertyNamePntr, int32 Count, const SubObjectOwner& Owner) {
  switch (Lookup.m_Outcome) {
    case SOL_FOUND: break;
    case SOL_NAME_MISSING:
      ReplySpecifierFailure(MessagePntr, B_BAD_SCRIPT_SYNTAX,
                            "\"%s\" string field is missing in the scripting specifier for the "
                            "\"%s\" property",
                            "name", PropertyNamePntr);
      break;
    case SOL_NAME_NOT_FOUND:
      ReplySpecifierFailure(MessagePntr, B_NAME_NOT_FOUND,
                            "Property \"%s\" sub-object specified by name \"%s\" not found%s",
                            PropertyNamePntr, Lookup.m_Name,
                            OwnerTail(Owner, " inside Command named ").c_str());
      break;
    case SOL_INDEX_MISSING:
      ReplySpecifierFailure(MessagePntr, B_BAD_SCRIPT_SYNTAX,
                            "\"%s\" field is missing in the scripting specifier for the \"%s\" "
                            "property%s",
                            "index", PropertyNamePntr, OwnerTail(Owner, " of Command ").c_str());
      break;
    case SOL_INDEX_OUT_OF_RANGE:
      ReplySpecifierFailure(MessagePntr, B_BAD_INDEX,
                            "\"%s\" field for property \"%s\" is %d, which is not between 0 and "
                            "%d%s",
                            "index", PropertyNamePntr, int(Lookup.m_Index), int(Count) - 1,
                            OwnerTail(Owner, ", for Command ").c_str());
      break;
    case SOL_WALK_ENDED_EARLY:
      ReplySpecifierFailure(MessagePntr, B_ERROR, "%s::ResolveSpecifier shouldn't happen",
                            Owner.m_ClassName);
      break;
  }
}

// The sub-object the specifier names, with the specifier popped; null
// after answering the request with the failure.
template <class MapType>
typename MapType::mapped_type ResolveSubObject(BMessage* MessagePntr, const MapType& Map,
                                               const BMessage* SpecifierMsgPntr,
                                               int32 SpecificationKind,
                                               const char* PropertyNamePntr,
                                               const SubObjectOwner& Owner) {
  typename MapType::mapped_type FoundPntr = nullptr;
  SubObjectLookup Lookup = LookUpSubObject(Map, SpecifierMsgPntr, SpecificationKind, &FoundPntr);
  if (Lookup.m_Outcome == SOL_FOUND) {
    MessagePntr->PopSpecifier();
    return FoundPntr;
  }
  ReplySubObjectFailure(MessagePntr, Lookup, PropertyNamePntr, static_cast<int32>(Map.size()),
                        Owner);
  return nullptr;
}

bool IsSubObjectSpecifier(const char* PropertyNamePntr, PropertyNumbersEnum SubObjectProperty,
                          int32 SpecificationKind) {
  return (SpecificationKind == B_NAME_SPECIFIER || SpecificationKind == B_INDEX_SPECIFIER) &&
         PropertyNumberOf(PropertyNamePntr) == SubObjectProperty;
}

}  // namespace

BHandler* KalvaneApp::ResolveSpecifier(BMessage* MessagePntr, int32 Index,
                                       BMessage* SpecifierMsgPntr, int32 SpecificationKind,
                                       const char* PropertyNamePntr) {
  if (IsSubObjectSpecifier(PropertyNamePntr, PN_COMMAND, SpecificationKind))
    return ResolveSubObject(MessagePntr, m_CommandMap, SpecifierMsgPntr, SpecificationKind,
                            PropertyNamePntr, {"KalvaneApp", nullptr});
  if (Index == 0 &&
      (IsItOurScriptingCommand(g_AppScriptingPropertyList, PropertyNamePntr, SpecificationKind) ||
       IsItOurScriptingCommand(g_StatusAppPropertyList, PropertyNamePntr, SpecificationKind)))
    return this;
  return BApplication::ResolveSpecifier(MessagePntr, Index, SpecifierMsgPntr, SpecificationKind,
                                        PropertyNamePntr);
}

BHandler* Command::ResolveSpecifier(BMessage* MessagePntr, int32 Index, BMessage* SpecifierMsgPntr,
                                    int32 SpecificationKind, const char* PropertyNamePntr) {
  if (IsSubObjectSpecifier(PropertyNamePntr, PN_FIELD, SpecificationKind))
    return ResolveSubObject(MessagePntr, m_FieldMap, SpecifierMsgPntr, SpecificationKind,
                            PropertyNamePntr, {"Command", Name()});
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
