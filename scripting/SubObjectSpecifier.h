// The first step of resolving a specifier: a sub-object (a Command of the
// application, a Field of a Command) named by a name or an index specifier.
#pragma once

#include "app/Message.h"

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
  auto Walk = Map.begin();
  for (int32 Position = 0; Position < Lookup.m_Index && Walk != Map.end(); Position++) Walk++;
  if (Walk == Map.end()) {
    Lookup.m_Outcome = SOL_WALK_ENDED_EARLY;
    return Lookup;
  }
  *FoundPntr = Walk->second;
  Lookup.m_Outcome = SOL_FOUND;
  return Lookup;
}
