// When the poll will start a cron Trigger: the instants at which the local
// clock shows a minute that the bits match. The poll looks at the local
// time, so a minute inside a daylight-saving gap never starts and a minute
// of the repeated hour starts twice (its flag differs the second time).
#pragma once

#include <ctime>

#include "exec/CronBitset.h"

// How far ahead a start is looked for: about five years.
constexpr time_t kCronSearchSpan = 5 * 366 * 24 * 3600;

// The first start strictly after After; false when there is none within
// kCronSearchSpan.
bool NextCronStart(const CronBitset& Bits, time_t After, time_t* StartPntr);

// The next start of a ready Command with these bits, seen at Now: the
// current minute still counts unless the last start fell in it.
bool NextCommandStart(const CronBitset& Bits, const tm& LastStart, time_t Now,
                      time_t* StartPntr);

// The poll's once-a-minute rule: two local times in the same minute, with
// the same daylight-saving flag.
bool SameLocalMinute(const tm& A, const tm& B);
