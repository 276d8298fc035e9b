// Matching requests against property tables, and the tables' flat form.
#include "app/PropertyInfo.h"

#include <cstring>
#include <deque>
#include <vector>

namespace {

constexpr int kMaxListEntries = 10;
constexpr int kMaxCompounds = 3;
constexpr int kMaxPairs = 5;
// Bits of the second header word. The first is written each time but not tested on reading; the
// second tells that a value chunk follows the type chunk.
constexpr uint32 kFlagAlwaysSet = 0x1;
constexpr uint32 kFlagHasValues = 0x2;
// Each row needs at least 14 bytes in the main chunk and 8 in the type chunk.
constexpr size_t kMinRowSize = 22;
// Each value needs at least 14 bytes: kind, value, two empty strings, extra.
constexpr size_t kMinValueSize = 14;

// Stops at the first zero, so looking for zero gives false. A list with all ten entries in use
// needs no terminator.
bool ListHas(const uint32* list, uint32 value) {
  for (int i = 0; i < kMaxListEntries && list[i] != 0; ++i)
    if (list[i] == value) return true;
  return false;
}

int ListLength(const uint32* list) {
  int count = 0;
  while (count < kMaxListEntries && list[count] != 0) ++count;
  return count;
}

// A compound whose first pair has no name ends the list, so named pairs in a later compound are
// not counted.
int CompoundCount(const property_info& row) {
  int count = 0;
  while (count < kMaxCompounds && row.ctypes[count].pairs[0].name != nullptr) ++count;
  return count;
}

int PairCount(const compound_type& compound) {
  int count = 0;
  while (count < kMaxPairs && compound.pairs[count].name != nullptr) ++count;
  return count;
}

// Appends numbers and strings little-endian.
class Writer {
 public:
  explicit Writer(std::string* out) : m_Out(out) {}
  void Byte(uint8 value) { m_Out->push_back(static_cast<char>(value)); }
  void Word(uint32 value) {
    for (int i = 0; i < 4; ++i) Byte(static_cast<uint8>(value >> (8 * i)));
  }
  void Half(uint16 value) {
    Byte(static_cast<uint8>(value));
    Byte(static_cast<uint8>(value >> 8));
  }
  void Text(const char* text) {
    if (text != nullptr) m_Out->append(text);
    Byte(0);
  }
  // The closing zero is written even after a full list, so ten entries take 44 bytes.
  void List(const uint32* list) {
    for (int i = 0; i < ListLength(list); ++i) Word(list[i]);
    Word(0);
  }

 private:
  std::string* m_Out;
};

// Reads numbers and strings in the buffer's byte order, never past its end.
class Reader {
 public:
  Reader(const uint8* data, size_t size, bool swap) : m_Data(data), m_Size(size), m_Swap(swap) {}
  size_t Left() const { return m_Size - m_Pos; }
  // On too few bytes, neither the value nor the position changes.
  bool Word(uint32* value) {
    if (Left() < 4) return false;
    const uint8* p = m_Data + m_Pos;
    *value = m_Swap ? (uint32(p[0]) << 24 | uint32(p[1]) << 16 | uint32(p[2]) << 8 | p[3])
                    : (uint32(p[3]) << 24 | uint32(p[2]) << 16 | uint32(p[1]) << 8 | p[0]);
    m_Pos += 4;
    return true;
  }
  // The bytes 01 02 read as 0x0102 when m_Swap is set and as 0x0201 when it is not.
  bool Half(uint16* value) {
    if (Left() < 2) return false;
    const uint8* p = m_Data + m_Pos;
    *value = m_Swap ? uint16(p[0] << 8 | p[1]) : uint16(p[1] << 8 | p[0]);
    m_Pos += 2;
    return true;
  }
  // True when the next four bytes are all zero (they are not consumed).
  bool PeekZeroWord(bool* zero) const {
    if (Left() < 4) return false;
    *zero = std::memcmp(m_Data + m_Pos, "\0\0\0\0", 4) == 0;
    return true;
  }
  bool Text(std::string* text) {
    // The search is limited to the bytes left, so a string without its zero byte fails instead of
    // running on.
    const void* end = std::memchr(m_Data + m_Pos, 0, Left());
    if (end == nullptr) return false;
    size_t length = static_cast<const uint8*>(end) - (m_Data + m_Pos);
    text->assign(reinterpret_cast<const char*>(m_Data + m_Pos), length);
    m_Pos += length + 1;
    return true;
  }
  // A list of at most ten non-zero words ended by a zero word.
  bool List(uint32* list) {
    for (int i = 0;; ++i) {
      uint32 value = 0;
      if (!Word(&value)) return false;
      if (value == 0) return true;
      // The check comes after the zero test: ten words and a zero are accepted, while an eleventh
      // non-zero word fails before it could be stored. Entries after the last word keep their old
      // contents, so callers pass a zeroed list.
      if (i == kMaxListEntries) return false;
      list[i] = value;
    }
  }

 private:
  const uint8* m_Data;
  size_t m_Size;
  size_t m_Pos = 0;
  bool m_Swap;
};

}  // namespace

// What an unflattened object owns: its rows and every string they point to.
struct BPropertyInfo::Owned {
  std::deque<std::string> strings;  // a deque keeps the strings in place
  std::vector<property_info> properties;
  std::vector<value_info> values;
  bool hasValues = false;

  // The pointer stays good as long as this Owned lives. A short string may keep its characters
  // inside the string object, so a container that moves its elements would break pointers handed
  // out earlier.
  const char* Keep(std::string text) {
    strings.push_back(std::move(text));
    return strings.back().c_str();
  }
};

BPropertyInfo::BPropertyInfo(const property_info* properties, const value_info* values)
    : m_Properties(properties), m_Values(values) {}

BPropertyInfo::~BPropertyInfo() = default;

// Rows are tried in table order, and a row with the right name but the wrong command or specifier
// does not end the search. One property can therefore have several rows, for example one per
// specifier form, and the first that fits wins.
int32 BPropertyInfo::FindMatch(BMessage* message, int32 index, BMessage*, int32 form,
                               const char* property, void* data) const {
  if (m_Properties == nullptr || property == nullptr) return -1;
  for (int32 row = 0; m_Properties[row].name != nullptr; ++row) {
    const property_info& info = m_Properties[row];
    if (std::strcmp(info.name, property) != 0) continue;
    // Commands count only for the innermost specifier.
    bool commandsMatch = info.commands[0] == 0 ||
                         (index == 0 && message != nullptr && ListHas(info.commands, message->what));
    bool formMatches = info.specifiers[0] == 0 || ListHas(info.specifiers, static_cast<uint32>(form));
    if (!commandsMatch || !formMatches) continue;
    if (data != nullptr) *static_cast<uint32*>(data) = info.extra_data;
    return row;
  }
  return -1;
}

const property_info* BPropertyInfo::Properties() const { return m_Properties; }

const value_info* BPropertyInfo::Values() const { return m_Values; }

int32 BPropertyInfo::CountProperties() const {
  int32 count = 0;
  while (m_Properties != nullptr && m_Properties[count].name != nullptr) ++count;
  return count;
}

int32 BPropertyInfo::CountValues() const {
  int32 count = 0;
  while (m_Values != nullptr && m_Values[count].name != nullptr) ++count;
  return count;
}

// Layout: a byte-order byte, the row count and the flags, then the main part of every row, then
// the types of every row, and last the values if there is a value table. An empty table without
// values takes 1 + 4 + 4 = 9 bytes, the least that Unflatten accepts.
status_t BPropertyInfo::Flatten(std::string* out) const {
  if (out == nullptr) return B_BAD_VALUE;
  out->clear();
  Writer writer(out);
  int32 rows = CountProperties();
  writer.Byte(0);  // little-endian
  writer.Word(static_cast<uint32>(rows));
  // The flag depends on the pointer and not on the count: a value table without entries still sets
  // it and writes a count of 0, so it reads back as an empty table rather than none.
  writer.Word(kFlagAlwaysSet | (m_Values != nullptr ? kFlagHasValues : 0));
  for (int32 i = 0; i < rows; ++i) {
    const property_info& row = m_Properties[i];
    writer.Text(row.name);
    writer.Text(row.usage);
    writer.Word(row.extra_data);
    writer.List(row.commands);
    writer.List(row.specifiers);
  }
  // The types go in a second pass over the rows because the reader expects them after the main
  // part of the last row.
  for (int32 i = 0; i < rows; ++i) {
    const property_info& row = m_Properties[i];
    writer.List(row.types);
    for (int c = 0; c < CompoundCount(row); ++c) {
      const compound_type& compound = row.ctypes[c];
      for (int p = 0; p < PairCount(compound); ++p) {
        writer.Text(compound.pairs[p].name);
        writer.Word(compound.pairs[p].type);
      }
      // This zero word ends one compound; the one after the loop ends the row's compound list. A
      // row without compounds writes only the latter.
      writer.Word(0);
    }
    writer.Word(0);
  }
  if (m_Values != nullptr) {
    int32 values = CountValues();
    writer.Half(static_cast<uint16>(values));
    for (int32 i = 0; i < values; ++i) {
      writer.Word(static_cast<uint32>(m_Values[i].kind));
      writer.Word(m_Values[i].value);
      writer.Text(m_Values[i].name);
      writer.Text(m_Values[i].usage);
      writer.Word(m_Values[i].extra_data);
    }
  }
  return B_OK;
}

// Builds the whole flat form just to measure it, so the size agrees with what Flatten writes for
// the same tables.
ssize_t BPropertyInfo::FlattenedSize() const {
  std::string flat;
  Flatten(&flat);
  return static_cast<ssize_t>(flat.size());
}

status_t BPropertyInfo::Flatten(void* buffer, ssize_t size) const {
  if (buffer == nullptr) return B_BAD_VALUE;
  std::string flat;
  Flatten(&flat);
  // The comparison is signed, so a negative size fails here too. A larger buffer is fine; the
  // bytes after the flat form are left alone.
  if (size < static_cast<ssize_t>(flat.size())) return B_NO_MEMORY;
  std::memcpy(buffer, flat.data(), flat.size());
  return B_OK;
}

status_t BPropertyInfo::Unflatten(type_code code, const void* buffer, ssize_t size) {
  if (code != B_PROPERTY_INFO_TYPE) return B_BAD_TYPE;
  // Nine bytes hold the byte-order byte and the two header words, which is why the results of the
  // first two Word calls need no check.
  if (buffer == nullptr || size < 9) return B_BAD_VALUE;
  const uint8* bytes = static_cast<const uint8*>(buffer);
  if (bytes[0] > 1) return B_BAD_DATA;
  // A first byte of 1 marks big-endian data and 0 little-endian.
  Reader reader(bytes + 1, static_cast<size_t>(size) - 1, bytes[0] == 1);
  uint32 rows = 0;
  uint32 flags = 0;
  reader.Word(&rows);
  reader.Word(&flags);
  // Bounds the row count by the bytes present before anything is allocated for it. A buffer of 53
  // bytes has 44 left after the header, so it can claim at most 44 / 22 = 2 rows.
  if (rows > 0x7FFFFFFF || rows > reader.Left() / kMinRowSize) return B_BAD_DATA;

  // Everything is read into a new Owned, and the members change only at the end, so a failure on
  // the way leaves the object with its former tables.
  auto owned = std::make_unique<Owned>();
  // The extra zeroed row has a null name and ends the table. The zeroed rows also supply the
  // terminators that List and the compound loops do not store.
  owned->properties.assign(rows + 1, property_info{});
  for (uint32 i = 0; i < rows; ++i) {
    property_info& row = owned->properties[i];
    std::string name, usage;
    if (!reader.Text(&name) || !reader.Text(&usage) || !reader.Word(&row.extra_data) ||
        !reader.List(row.commands) || !reader.List(row.specifiers))
      return B_BAD_DATA;
    row.name = owned->Keep(std::move(name));
    row.usage = owned->Keep(std::move(usage));  // an absent usage reads back as ""
  }
  for (uint32 i = 0; i < rows; ++i) {
    property_info& row = owned->properties[i];
    if (!reader.List(row.types)) return B_BAD_DATA;
    // The compound list and each compound end with a zero word, tested
    // before reading, the way the platform's reader does.
    for (int c = 0;; ++c) {
      bool end = false;
      if (!reader.PeekZeroWord(&end)) return B_BAD_DATA;
      if (end) break;
      // Only a fourth compound gets here, after the end test: three fill ctypes, and one more
      // would be written past it.
      if (c == kMaxCompounds) return B_BAD_DATA;
      // The outer test has just seen a non-zero word here, so the first pass reads a pair, and no
      // compound is stored empty.
      for (int p = 0;; ++p) {
        if (!reader.PeekZeroWord(&end)) return B_BAD_DATA;
        if (end) break;
        if (p == kMaxPairs) return B_BAD_DATA;
        std::string name;
        if (!reader.Text(&name) || !reader.Word(&row.ctypes[c].pairs[p].type)) return B_BAD_DATA;
        row.ctypes[c].pairs[p].name = owned->Keep(std::move(name));
      }
      uint32 zero;
      // Steps over the zero word that was only peeked at; it is known to be there, so the read
      // cannot fail.
      reader.Word(&zero);
    }
    uint32 zero;
    reader.Word(&zero);
  }
  if (flags & kFlagHasValues) {
    uint16 count = 0;
    // As with the rows, the count is checked against the bytes left: 28 bytes allow at most 2
    // values.
    if (!reader.Half(&count) || count > reader.Left() / kMinValueSize) return B_BAD_DATA;
    owned->hasValues = true;
    owned->values.reserve(count + 1);
    for (uint16 i = 0; i < count; ++i) {
      value_info value{};
      uint32 kind = 0;
      std::string name, usage;
      if (!reader.Word(&kind) || !reader.Word(&value.value) || !reader.Text(&name) ||
          !reader.Text(&usage) || !reader.Word(&value.extra_data))
        return B_BAD_DATA;
      value.kind = static_cast<value_kind>(kind);
      value.name = owned->Keep(std::move(name));
      // An empty usage becomes null here, unlike in the rows, and ToString then leaves out the
      // value's usage line.
      value.usage = usage.empty() ? nullptr : owned->Keep(std::move(usage));
      owned->values.push_back(value);
    }
    // The closing entry with a null name, on which CountValues relies.
    owned->values.push_back(value_info{});
  }
  // This frees the tables of an earlier Unflatten, so pointers taken from Properties or Values
  // before the call must not be used after it. The two members are set anew at once for the same
  // reason.
  m_Owned = std::move(owned);
  m_Properties = m_Owned->properties.data();
  m_Values = m_Owned->hasValues ? m_Owned->values.data() : nullptr;
  return B_OK;
}

status_t add_property_info(BMessage* message, const char* name, const BPropertyInfo& info) {
  if (message == nullptr) return B_BAD_VALUE;
  std::string flat;
  status_t status = info.Flatten(&flat);
  if (status != B_OK) return status;
  return message->AddData(name, info.TypeCode(), flat.data(), static_cast<ssize_t>(flat.size()),
                          info.IsFixedSize());
}

// The suite name goes in first and is not taken out again if adding the table fails.
status_t add_suite(BMessage* data, const char* suite, const property_info* properties) {
  if (data == nullptr) return B_BAD_VALUE;
  status_t status = data->AddString("suites", suite);
  if (status != B_OK) return status;
  return add_property_info(data, "messages", BPropertyInfo(properties));
}
