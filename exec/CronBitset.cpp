/*
 * Turns five-field time specifications into bit sets and back, and tests a local time against
 * them. A CronBitset stores raw bits alone: ElementSet joins one field's bits with its row of
 * kElements into a temporary CronElementSet, which does the parsing, printing and bit changes, and
 * a changing method must copy GetBits back or the change is lost. Inside a CronElementSet the work
 * runs on indexes from 0, a value being its index plus m_LowestValue. Fields come in enum order,
 * day of week first and minute last, both in the text and in kElements.
 */
#include "exec/CronBitset.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* g_DayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                             "Thursday", "Friday", "Saturday"};

const char* g_MonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                "July",    "August",   "September", "October", "November", "December"};

const char* g_CronElementNames[5] = {"Day of Week", "Month", "Day of Month", "Hour", "Minute"};

namespace {

// A name must match at least this many letters to be taken.
const int kMinimumNameMatch = 3;

// Appends Text to the string being built in Buffer, or reports that the text
// and the terminator would not fit.
bool AppendText(char* Buffer, int BufferSize, int* Used, const char* Text) {
  int Length = (int)strlen(Text);
  // The 1 is for the terminator: "Mon" needs 4 free bytes. A refusal leaves Buffer and *Used as
  // they were.
  if (*Used + Length + 1 > BufferSize) return false;
  strcpy(Buffer + *Used, Text);
  *Used += Length;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- CronElementSet

bool CronElementSet::GetValue(int Value) const {
  int Index = Value - m_LowestValue;
  if (Index < 0 || Index >= m_Size) return false;
  return IndexIsSet(Index);
}

void CronElementSet::SetValue(int Value, bool NewState) {
  int Index = Value - m_LowestValue;
  // Values outside the field are dropped, which also keeps the shift below 64.
  if (Index < 0 || Index >= m_Size) return;
  if (NewState)
    SetIndex(Index);
  else
    m_Bits &= ~(uint64_t(1) << Index);
}

bool CronElementSet::GetAllSet() const {
  for (int Index = 0; Index < m_Size; Index++)
    if (!IndexIsSet(Index)) return false;
  return true;
}

void CronElementSet::SetAll(bool NewState) {
  m_Bits = 0;
  if (NewState)
    for (int Index = 0; Index < m_Size; Index++) SetIndex(Index);
}

// A name may be cut short, but not below three letters, the fewest that tell March from May and
// June from July; case is ignored. "Tues" gives index 2 and *Length 4. *Length is left alone when
// nothing matches.
int CronElementSet::MatchValueName(const char* Text, int* Length) const {
  if (m_ValueNames == nullptr) return -1;
  for (int Index = 0; Index < m_Size; Index++) {
    const char* Name = m_ValueNames[Index];
    if (Name == nullptr) continue;
    int Matched = 0;
    while (Text[Matched] != 0 && Name[Matched] != 0 &&
           toupper((unsigned char)Text[Matched]) == toupper((unsigned char)Name[Matched]))
      Matched++;
    if (Matched >= kMinimumNameMatch) {
      *Length = Matched;
      return Index;
    }
  }
  return -1;
}

const char* CronElementSet::FromString(const char* Buffer) {
  m_Bits = 0;
  const char* Position = Buffer;
  while (isspace((unsigned char)*Position)) Position++;

  // PreviousIndex is the last single value read, where a range begins. "Mon-Fri" sets bit 1, then
  // bit 5, then fills 1 to 4; a backwards "5-3" fills nothing and sets just its two ends.
  int PreviousIndex = -1;
  bool RangePending = false;
  while (true) {
    char c = *Position;
    if (c == 0 || isspace((unsigned char)c)) return Position;
    if (c == '?' || c == ',') {
      RangePending = false;
      Position++;
      continue;
    }
    if (c == '-') {
      RangePending = true;
      Position++;
      continue;
    }
    if (c == '*') {
      SetAll(true);
      RangePending = false;
      Position++;
      continue;
    }

    // One value: a name of at least three letters, else a decimal number.
    int Length = 0;
    int Index = MatchValueName(Position, &Length);
    const char* After = Position + Length;
    if (Index < 0) {
      char* NumberEnd = nullptr;
      long Number = strtol(Position, &NumberEnd, 10);
      if (NumberEnd == Position) return Position;
      // Compared as a long, before the cast to int, so that a huge number, which strtol clamps, is
      // refused rather than wrapped into the range.
      if (Number < m_LowestValue || Number > GetHighestValue()) return Position;
      Index = (int)(Number - m_LowestValue);
      After = NumberEnd;
    }

    SetIndex(Index);
    if (RangePending && PreviousIndex >= 0)
      for (int Between = PreviousIndex; Between < Index; Between++) SetIndex(Between);
    RangePending = false;
    PreviousIndex = Index;
    Position = After;
  }
}

// iValue is an index, not a value: for months 0 prints "January", for days of the month 0 prints
// "1".
bool CronElementSet::ValueToString(char* Buffer, int BufferSize, int iValue) const {
  if (BufferSize <= 0) return false;
  const char* Name = nullptr;
  if (m_ValueNames != nullptr && iValue >= 0 && iValue < m_Size) Name = m_ValueNames[iValue];
  int Written;
  if (Name != nullptr) {
    Written = snprintf(Buffer, BufferSize, "%s", Name);
  } else {
    Written = snprintf(Buffer, BufferSize, m_LeadingZeroes ? "%02d" : "%d", m_LowestValue + iValue);
  }
  return Written >= 0 && Written < BufferSize;
}

// Each pass takes the run of set bits that starts at Index. Minutes 1, 2, 3, 7 and 8 give
// "01-03,07,08": the first run has three values and becomes a range, while for the pair Index
// stays put and 8 comes up in the next pass.
bool CronElementSet::ToString(char* Buffer, int BufferSize) const {
  if (BufferSize <= 0) return false;
  Buffer[0] = 0;
  int Used = 0;
  char Value[64];

  for (int Index = 0; Index < m_Size; Index++) {
    if (!IndexIsSet(Index)) continue;
    int RunEnd = Index;
    while (RunEnd + 1 < m_Size && IndexIsSet(RunEnd + 1)) RunEnd++;
    int RunLength = RunEnd - Index + 1;
    // Items are separated by commas; writing each comma before its item
    // keeps an exactly fitting buffer usable.
    if (Used > 0 && !AppendText(Buffer, BufferSize, &Used, ",")) return false;

    if (RunLength == m_Size) {
      if (!AppendText(Buffer, BufferSize, &Used, "*")) return false;
      Index = RunEnd;
    } else if (RunLength >= 3) {
      if (!ValueToString(Value, sizeof Value, Index) ||
          !AppendText(Buffer, BufferSize, &Used, Value) ||
          !AppendText(Buffer, BufferSize, &Used, "-") ||
          !ValueToString(Value, sizeof Value, RunEnd) ||
          !AppendText(Buffer, BufferSize, &Used, Value))
        return false;
      Index = RunEnd;
    } else {
      // A single value or a pair: the pair's second value prints on its own.
      if (!ValueToString(Value, sizeof Value, Index) ||
          !AppendText(Buffer, BufferSize, &Used, Value))
        return false;
    }
  }

  // An empty set prints as "?", which FromString reads back as empty.
  if (Used == 0) return AppendText(Buffer, BufferSize, &Used, "?");
  return true;
}

// ---------------------------------------------------------------- CronBitset

namespace {

// The fields' ranges and names, by CronBitset::CronElementTypeEnum.
constexpr CronElementSet kElements[CronBitset::CET_NUMBER_OF_ELEMENTS] = {
    {0, 6, g_DayNames, false},   {1, 12, g_MonthNames, false}, {1, 31, nullptr, false},
    {0, 23, nullptr, true},      {0, 59, nullptr, true},
};

}  // namespace

CronElementSet CronBitset::ElementSet(int Element) const {
  CronElementSet Set = kElements[Element];
  Set.SetBits(m_Bits[Element]);
  return Set;
}

void CronBitset::ClearAll() {
  for (uint64_t& Bits : m_Bits) Bits = 0;
}

// Each field's bits are stored before its end is checked, so after a failure the fields up to the
// bad one are already overwritten and the later ones keep their old bits. Text after the white
// space that ends the minute field is not read.
const char* CronBitset::FromString(const char* Buffer) {
  if (Buffer == nullptr) return nullptr;
  const char* Position = Buffer;
  for (int Element = 0; Element < CET_NUMBER_OF_ELEMENTS; Element++) {
    CronElementSet Set = ElementSet(Element);
    Position = Set.FromString(Position);
    m_Bits[Element] = Set.GetBits();
    char c = *Position;
    if (c == 0 && Element != CET_MINUTE) return Position;  // too few fields
    if (c != 0 && !isspace((unsigned char)c)) return Position;  // bad item
  }
  return nullptr;
}

bool CronBitset::ToString(char* Buffer, int BufferSize) const {
  if (BufferSize <= 0) return false;
  Buffer[0] = 0;
  int Used = 0;
  for (int Element = 0; Element < CET_NUMBER_OF_ELEMENTS; Element++) {
    if (Element > 0 && !AppendText(Buffer, BufferSize, &Used, " ")) return false;
    if (!ElementSet(Element).ToString(Buffer + Used, BufferSize - Used)) return false;
    // The field's ToString reports no length, so it is measured here.
    Used += (int)strlen(Buffer + Used);
  }
  return true;
}

// All five fields must match, both day fields included, where classic cron accepts either one when
// both are restricted. tm_mon counts from 0 but the month field from 1. An empty field matches no
// time.
bool CronBitset::TimeMatches(const tm* pTime) const {
  return GetValue(CET_MINUTE, pTime->tm_min) && GetValue(CET_HOUR, pTime->tm_hour) &&
         GetValue(CET_DAY_OF_MONTH, pTime->tm_mday) && GetValue(CET_MONTH, pTime->tm_mon + 1) &&
         GetValue(CET_DAY_OF_WEEK, pTime->tm_wday);
}

bool CronBitset::GetAllSet(CronElementTypeEnum Element) const {
  return ValidElement(Element) && ElementSet(Element).GetAllSet();
}

bool CronBitset::GetValue(CronElementTypeEnum Element, int Value) const {
  return ValidElement(Element) && ElementSet(Element).GetValue(Value);
}

void CronBitset::SetAll(CronElementTypeEnum Element, bool NewState) {
  if (!ValidElement(Element)) return;
  CronElementSet Set = ElementSet(Element);
  Set.SetAll(NewState);
  m_Bits[Element] = Set.GetBits();
}

void CronBitset::SetValue(CronElementTypeEnum Element, int Value, bool NewState) {
  if (!ValidElement(Element)) return;
  CronElementSet Set = ElementSet(Element);
  Set.SetValue(Value, NewState);
  m_Bits[Element] = Set.GetBits();
}
