#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "scripting/PropertyTables.h"

namespace {

// Every name is found whatever its case; a name of no property, of any
// length, is none of them.
TEST(PropertyTables, EveryNameGivesItsNumberInAnyCase) {
  for (int Number = 0; Number < PN_MAX; Number++) {
    std::string Name = g_PropertyNames[Number], Upper = Name, Lower = Name;
    std::transform(Name.begin(), Name.end(), Upper.begin(), ::toupper);
    std::transform(Name.begin(), Name.end(), Lower.begin(), ::tolower);
    for (const std::string& Spelling : {Name, Upper, Lower})
      EXPECT_EQ(PropertyNumberOf(Spelling.c_str()), Number) << Spelling;
  }
  for (const char* Other : {"", "Serials", "Seria", "Xerial", "CommandLineAndMoreThanFifteen"})
    EXPECT_EQ(PropertyNumberOf(Other), PN_MAX) << Other;
  EXPECT_EQ(PropertyNumberOf(nullptr), PN_MAX);
}

}  // namespace
