// A Command's Fields by name: the order and the look-ups of std::map.

#include <gtest/gtest.h>

#include <string>

#include "model/Field.h"
#include "model/FieldMap.h"

namespace {

// Follows the order and the look-ups of a FieldMap while five Fields are added, found and erased.
// Joining the names in iteration order lets one string comparison check both content and order.
std::string NamesOf(const FieldMap& Map) {
  std::string Names;
  for (const auto& [Name, FieldPntr] : Map) Names += (Names.empty() ? "" : " ") + std::string(Name);
  return Names;
}

TEST(FieldMapTest, KeepsCaseInsensitiveOrderThroughInsertsAndErases) {
  Field Fields[] = {Field("mid"), Field("Bee"), Field("zed"), Field("ant"), Field("Cat")};
  FieldMap Map;
  for (Field& F : Fields) Map[F.Name()] = &F;
  EXPECT_EQ("ant Bee Cat mid zed", NamesOf(Map));

  struct Case {
    const char* Name;
    Field* Found;
  } Cases[] = {{"ANT", &Fields[3]}, {"bee", &Fields[1]}, {"ZED", &Fields[2]},
               {"dog", nullptr},    {"", nullptr},       {"zz", nullptr}};
  for (const Case& C : Cases) {
    // An absent name gives null here, where std::map would throw.
    EXPECT_EQ(C.Found, Map.at(C.Name)) << C.Name;
    EXPECT_EQ(C.Found != nullptr ? 1u : 0u, Map.count(C.Name)) << C.Name;
  }

  EXPECT_EQ(&Fields[0], Map["MID"]);  // found, not added
  EXPECT_EQ(5u, Map.size());
  // Erasing returns the entry that followed: after "Cat" that is "mid".
  auto After = Map.erase(Map.find("cat"));
  EXPECT_STREQ("mid", After->first);
  Map.erase(Map.find("ant"));
  Map.erase(Map.find("Zed"));
  EXPECT_EQ("Bee mid", NamesOf(Map));
  Map.clear();
  EXPECT_TRUE(Map.empty());
}

}  // namespace
