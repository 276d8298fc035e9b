// Messages the fuzzer found faults with, kept in fuzz_findings/ and replayed
// here: whatever unflattens must flatten again and print, without undefined
// behaviour (the sanitizer build checks that).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/Message.h"
#include "app/PropertyInfo.h"
#include "support/Files.h"

namespace {

TEST(FuzzFindings, EveryKeptMessageReadsFlattensAndPrints) {
  int replayed = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(KALVANE_SOURCE_DIR "/tests/platform/fuzz_findings")) {
    std::string bytes = ReadFile(entry.path());
    BMessage message;
    if (message.Unflatten(bytes.data(), bytes.size()) != B_OK) continue;
    std::string flat;
    EXPECT_EQ(B_OK, message.Flatten(&flat)) << entry.path();
    EXPECT_FALSE(message.ToString().empty()) << entry.path();
    replayed++;
  }
  EXPECT_GT(replayed, 0);
}

TEST(FuzzFindings, ValueOfAnUnknownKindSurvivesAndPrints) {
  const property_info properties[] = {{}};
  const value_info values[] = {
      {"odd", 0x6f646420, static_cast<value_kind>(4673103), nullptr, 0, {}}, {}};
  std::string flat;
  ASSERT_EQ(B_OK, BPropertyInfo(properties, values).Flatten(&flat));
  BPropertyInfo read;
  ASSERT_EQ(B_OK, read.Unflatten(B_PROPERTY_INFO_TYPE, flat.data(), flat.size()));
  ASSERT_EQ(1, read.CountValues());
  EXPECT_EQ(4673103, static_cast<int32>(read.Values()[0].kind));
  EXPECT_NE(std::string::npos, read.ToString().find("unknown"));
}

}  // namespace
