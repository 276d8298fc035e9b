// CronBitset: a cron-style time specification (day of week, month, day of
// month, hour, minute), parsed from text, printed back and matched against a
// local time. Each field is a CronElementSet, one 64-bit set of its values.
// A library keeps one CronBitset per Command, so a CronBitset holds only
// the five sets of bits; the ranges and names of the fields are one table.
#pragma once

#include <cstdint>
#include <ctime>

extern const char* g_DayNames[7];
extern const char* g_MonthNames[12];
extern const char* g_CronElementNames[5];

class CronElementSet {
 public:
  // A range past 64 values keeps its first 64; a backwards one is empty.
  constexpr CronElementSet(int LowestValue, int HighestValue, const char** ValueNames,
                           bool LeadingZero)
      : m_Bits(0), m_LeadingZeroes(LeadingZero), m_LowestValue(LowestValue),
        m_Size(HighestValue < LowestValue ? 0
               : HighestValue - LowestValue + 1 > 64 ? 64
                                                      : HighestValue - LowestValue + 1),
        m_ValueNames(ValueNames) {}

  int GetLowestValue() const { return m_LowestValue; }
  int GetHighestValue() const { return m_LowestValue + m_Size - 1; }
  int GetSize() const { return m_Size; }

  // Bit i stands for the value GetLowestValue() + i.
  uint64_t GetBits() const { return m_Bits; }
  void SetBits(uint64_t Bits) { m_Bits = Bits; }

  bool GetValue(int Value) const;
  void SetValue(int Value, bool NewState);
  bool GetAllSet() const;
  void SetAll(bool NewState);

  // Parses one field; returns where parsing stopped (NUL or white space when
  // the field was good, the first character of a bad item otherwise).
  const char* FromString(const char* Buffer);
  // False when the text and its terminator do not fit in BufferSize bytes.
  bool ToString(char* Buffer, int BufferSize) const;
  bool ValueToString(char* Buffer, int BufferSize, int iValue) const;

 private:
  bool IndexIsSet(int Index) const { return (m_Bits >> Index) & 1; }
  void SetIndex(int Index) { m_Bits |= uint64_t(1) << Index; }
  // Returns the index of the name at the start of Text, or -1; *Length
  // receives the number of letters matched.
  int MatchValueName(const char* Text, int* Length) const;

  uint64_t m_Bits;
  bool m_LeadingZeroes;
  int m_LowestValue;
  int m_Size;
  const char** m_ValueNames;
};

class CronBitset {
 public:
  enum CronElementTypeEnum {
    CET_DAY_OF_WEEK = 0,
    CET_MONTH,
    CET_DAY_OF_MONTH,
    CET_HOUR,
    CET_MINUTE,
    CET_NUMBER_OF_ELEMENTS
  };

  void ClearAll();
  // Returns null on success, else the position in Buffer where parsing failed.
  const char* FromString(const char* Buffer);
  bool ToString(char* Buffer, int BufferSize) const;
  bool TimeMatches(const tm* pTime) const;

  bool GetAllSet(CronElementTypeEnum Element) const;
  bool GetValue(CronElementTypeEnum Element, int Value) const;
  void SetAll(CronElementTypeEnum Element, bool NewState);
  void SetValue(CronElementTypeEnum Element, int Value, bool NewState);

 private:
  static bool ValidElement(CronElementTypeEnum Element) {
    return Element >= 0 && Element < CET_NUMBER_OF_ELEMENTS;
  }
  // The range and names of field Element, holding this specification's
  // bits of that field.
  CronElementSet ElementSet(int Element) const;

  uint64_t m_Bits[CET_NUMBER_OF_ELEMENTS] = {};  // by CronElementTypeEnum
};
