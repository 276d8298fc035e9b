// Feeds arbitrary text to the cron parser. A string that parses must print,
// and its printed form must parse back to the same sets.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "exec/CronBitset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::string Text(reinterpret_cast<const char*>(Data), Size);  // NUL-terminated copy
  CronBitset Bits;
  if (Bits.FromString(Text.c_str()) != nullptr) return 0;

  char Printed[512];
  if (!Bits.ToString(Printed, sizeof Printed)) abort();
  // Every shorter buffer must be refused without writing past its end.
  size_t Length = strlen(Printed);
  char Small[512];
  for (size_t BufferSize = 0; BufferSize <= Length; BufferSize++)
    if (Bits.ToString(Small, (int)BufferSize)) abort();

  CronBitset Again;
  if (Again.FromString(Printed) != nullptr) abort();
  char Reprinted[512];
  if (!Again.ToString(Reprinted, sizeof Reprinted) || strcmp(Printed, Reprinted) != 0) abort();

  tm Time{};
  for (int Minute = 0; Minute < 60; Minute += 7) {
    Time.tm_min = Minute;
    Time.tm_hour = Minute % 24;
    Time.tm_mday = 1 + Minute % 31;
    Time.tm_mon = Minute % 12;
    Time.tm_wday = Minute % 7;
    if (Bits.TimeMatches(&Time) != Again.TimeMatches(&Time)) abort();
  }
  return 0;
}
