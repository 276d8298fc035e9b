#include "scripting/PropertyTables.h"

#include <strings.h>

#include <array>
#include <bit>
#include <cstring>

const char* const g_PropertyNames[PN_MAX] = {
    "Children",   "Command",       "CommandLine", "Disable",  "Duplicate",   "Edit",  "Field",
    "Log",        "LogFileEnable", "Model",       "Name",     "Paths",       "Run",   "Serial",
    "Subsidiary", "Template",      "Trigger",     "UserData", "UserTempDir", "Value", "Changes",
    "History",    "NextStarts",    "Output",      "Status"};

namespace {

char AsciiLower(char Letter) { return Letter >= 'A' && Letter <= 'Z' ? char(Letter + 32) : Letter; }

// Names that differ in their first letter are told apart without a call;
// every request names a property, most of them two or three times. The
// names are ASCII.
bool SameNameIgnoringCase(const char* Name, const char* Other) {
  return AsciiLower(Name[0]) == AsciiLower(Other[0]) && strcasecmp(Name, Other) == 0;
}

}  // namespace

PropertyNumbersEnum PropertyNumberOf(const char* PropertyNamePntr) {
  if (PropertyNamePntr == nullptr) return PN_MAX;
  // The numbers of the names of each length, as bits: a name is compared
  // with the few of its own length only. Made from the names, once.
  constexpr size_t kLongest = 15;
  static_assert(PN_MAX <= 32, "a bit for each property number");
  static const std::array<uint32, kLongest + 1> NumbersByLength = [] {
    std::array<uint32, kLongest + 1> ByLength{};
    for (int Number = 0; Number < PN_MAX; Number++)
      ByLength[strlen(g_PropertyNames[Number])] |= 1u << Number;
    return ByLength;
  }();
  const size_t Length = strlen(PropertyNamePntr);
  if (Length > kLongest) return PN_MAX;
  for (uint32 Numbers = NumbersByLength[Length]; Numbers != 0; Numbers &= Numbers - 1) {
    const int Number = std::countr_zero(Numbers);
    if (SameNameIgnoringCase(PropertyNamePntr, g_PropertyNames[Number]))
      return static_cast<PropertyNumbersEnum>(Number);
  }
  return PN_MAX;
}

bool IsItOurScriptingCommand(const property_info* InfoPntr, const char* PropertyName,
                             uint32 SpecificationKind) {
  if (InfoPntr == nullptr || PropertyName == nullptr) return false;
  for (const property_info* RowPntr = InfoPntr; RowPntr->name != nullptr; RowPntr++) {
    if (!SameNameIgnoringCase(RowPntr->name, PropertyName)) continue;
    for (uint32 Kind : RowPntr->specifiers) {
      if (Kind == 0) break;  // the end of the row's list
      if (Kind == SpecificationKind) return true;
    }
  }
  return false;
}
