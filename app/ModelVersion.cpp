/*
 * Walks the UserData entries of a Model archive in index order and gives back the version string
 * of the first one whose key matches.
 */
#include "app/ModelVersion.h"

#include <cstring>

std::string ModelArchiveVersion(const BMessage* ModelPntr) {
  type_code Type = 0;
  int32 Count = 0;
  if (ModelPntr->GetInfo("UserData", &Type, &Count) != B_OK) return std::string();
  for (int32 Index = 0; Index < Count; Index++) {
    BMessage Entry;
    const char* KeyPntr = nullptr;
    if (ModelPntr->FindMessage("UserData", Index, &Entry) != B_OK ||
        Entry.FindString("key", &KeyPntr) != B_OK || strcmp(KeyPntr, kOriginalModelKey) != 0)
      continue;
    const char* VersionPntr = nullptr;
    // A match without a second string ends the search.
    if (Entry.FindString("result", 1, &VersionPntr) != B_OK) return std::string();
    return VersionPntr;
  }
  return std::string();
}
