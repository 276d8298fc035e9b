// Writes messages the way other machines do, to test that their settings
// and Model files load: Haiku's format in big-endian byte order, and the
// BeOS R5 format in either byte order, with or without its short forms.
// Only the field types the settings use are needed: strings, bools,
// int32s and nested messages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/TypeConstants.h"

// Builds messages in memory and flattens them to the bytes another machine would have stored. A
// message is a tree: fields are appended through chained calls, and a field may hold further
// messages. The writer is given a format once and uses it for the whole tree, so nested messages
// get the same layout and byte order as the outer one. Both layouts turn a field's values into
// byte items first and differ in how they frame, pad and index them. Sizes, offsets and checksums
// depend on finished content, so bodies are built before the headers that describe them.
struct ForeignMessage;

// Type says which one of the vectors is in use; the others stay empty. The writer joins the items
// of all four without looking at Type, so values in a second vector would be written under the
// wrong type.
struct ForeignField {
  std::string Name;
  uint32_t Type;
  std::vector<std::string> Strings;      // B_STRING_TYPE
  std::vector<bool> Bools;               // B_BOOL_TYPE
  std::vector<int32_t> Int32s;           // B_INT32_TYPE
  std::vector<ForeignMessage> Messages;  // B_MESSAGE_TYPE
};

// The order of the calls is the order of the fields in the output. Names aren't checked, so adding
// a name twice writes two fields.
struct ForeignMessage {
  uint32_t What = 0;
  std::vector<ForeignField> Fields;

  ForeignMessage& String(const std::string& Name, std::vector<std::string> Values) {
    // The initialiser goes by position, so it must match the order of the members in ForeignField;
    // the same holds for the three methods below.
    Fields.push_back({Name, B_STRING_TYPE, std::move(Values), {}, {}, {}});
    return *this;
  }
  ForeignMessage& Bool(const std::string& Name, bool Value) {
    Fields.push_back({Name, B_BOOL_TYPE, {}, {Value}, {}, {}});
    return *this;
  }
  ForeignMessage& Int32(const std::string& Name, int32_t Value) {
    Fields.push_back({Name, B_INT32_TYPE, {}, {}, {Value}, {}});
    return *this;
  }
  ForeignMessage& Messages(const std::string& Name, std::vector<ForeignMessage> Values) {
    Fields.push_back({Name, B_MESSAGE_TYPE, {}, {}, {}, std::move(Values)});
    return *this;
  }
};

enum class ForeignFormat { HaikuBigEndian, R5LittleEndianShort, R5BigEndianLong };

class ForeignWriter {
 public:
  ForeignWriter(ForeignFormat Format) : m_Format(Format) {}

  std::string Flatten(const ForeignMessage& Message) const {
    return m_Format == ForeignFormat::HaikuBigEndian ? Haiku(Message) : R5(Message);
  }

 private:
  bool BigEndian() const { return m_Format != ForeignFormat::R5LittleEndianShort; }

  // Writes the low Size bytes of Value in the format's byte order: 0x0102 in two bytes becomes 01
  // 02 in big-endian and 02 01 in little-endian. Higher bits are dropped without notice.
  void Put(std::string& Out, uint64_t Value, int Size) const {
    for (int Index = 0; Index < Size; Index++) {
      int Shift = BigEndian() ? (Size - 1 - Index) * 8 : Index * 8;
      Out.push_back(static_cast<char>((Value >> Shift) & 0xFF));
    }
  }

  // Each item's bytes (nested messages in this same format).
  std::vector<std::string> Items(const ForeignField& Field) const {
    std::vector<std::string> Items;
    // The terminating zero is part of the item and so counts in its length: "ab" is an item of
    // three bytes.
    for (const std::string& Text : Field.Strings) Items.push_back(Text + '\0');
    for (bool Value : Field.Bools) Items.push_back(std::string(1, Value ? 1 : 0));
    for (int32_t Value : Field.Int32s) {
      std::string Item;
      Put(Item, static_cast<uint32_t>(Value), 4);
      Items.push_back(Item);
    }
    for (const ForeignMessage& Inner : Field.Messages) Items.push_back(Flatten(Inner));
    return Items;
  }

  static bool FixedSize(const ForeignField& Field) {
    return Field.Type == B_BOOL_TYPE || Field.Type == B_INT32_TYPE;
  }

  // A reader looks fields up by this hash, so it has to match Haiku's own. For "a" (0x61) the loop
  // gives 0x61, the last step 0x61061, and modulo 5 that is bucket 4.
  static uint32_t NameHash(const std::string& Name) {
    uint32_t Hash = 0;
    for (char Byte : Name)
      Hash = ((Hash << 7) ^ (Hash >> 24)) ^ static_cast<uint32_t>(static_cast<int32_t>(Byte));
    return Hash ^ (Hash << 12);
  }

  std::string Haiku(const ForeignMessage& Message) const {
    std::string Headers, Data;
    int32_t Buckets[5] = {-1, -1, -1, -1, -1};
    // Sized in full before the loop, because Link points into it and growing it would leave that
    // pointer dangling. Buckets hold the first field's index and Next the following one, with -1
    // as the end: if fields 0 and 3 share a bucket, it holds 0, Next[0] is 3 and Next[3] is -1.
    std::vector<int32_t> Next(Message.Fields.size(), -1);
    for (size_t Index = 0; Index < Message.Fields.size(); Index++) {
      int32_t* Link = &Buckets[NameHash(Message.Fields[Index].Name) % 5];
      while (*Link != -1) Link = &Next[*Link];
      *Link = static_cast<int32_t>(Index);
    }
    for (size_t Index = 0; Index < Message.Fields.size(); Index++) {
      const ForeignField& Field = Message.Fields[Index];
      std::string Body;
      std::vector<std::string> Values = Items(Field);
      for (const std::string& Item : Values) {
        if (!FixedSize(Field)) Put(Body, Item.size(), 4);
        Body += Item;
      }
      Put(Headers, FixedSize(Field) ? 3 : 1, 2);
      // The name's length includes its terminating zero here, unlike in the R5 layout.
      Put(Headers, Field.Name.size() + 1, 2);
      Put(Headers, Field.Type, 4);
      Put(Headers, Values.size(), 4);
      Put(Headers, Body.size(), 4);
      // This is the offset of the field's name within the data block, so it must be taken before
      // the name and body are appended.
      Put(Headers, Data.size(), 4);
      Put(Headers, static_cast<uint32_t>(Next[Index]), 4);
      Data += Field.Name + '\0' + Body;
    }
    std::string Out;
    Put(Out, 0x31464D48, 4);  // 'HMF1' as the big-endian machine wrote it
    Put(Out, Message.What, 4);
    Put(Out, 1, 4);
    for (int Word = 0; Word < 6; Word++) Put(Out, 0xFFFFFFFF, 4);
    Put(Out, Data.size(), 4);
    Put(Out, Message.Fields.size(), 4);
    Put(Out, 5, 4);
    for (int32_t Bucket : Buckets) Put(Out, static_cast<uint32_t>(Bucket), 4);
    return Out + Headers + Data;
  }

  std::string R5(const ForeignMessage& Message) const {
    bool Short = m_Format == ForeignFormat::R5LittleEndianShort;
    std::string Fields;
    for (const ForeignField& Field : Message.Fields) {
      std::vector<std::string> Values = Items(Field);
      std::string Body;
      for (const std::string& Item : Values) {
        if (!FixedSize(Field)) Put(Body, Item.size(), 4);
        Body += Item;
        // Pads the length word and item together to a multiple of 8: an item of 3 bytes takes 4 +
        // 3 and one byte of padding, an item of 4 bytes takes none. The padding counts in the body
        // size.
        if (!FixedSize(Field)) Body.append((8 - (4 + Item.size()) % 8) % 8, '\x5A');
      }
      // The short form stores the count and body size in one byte, so a field beyond 255 in either
      // falls back to four bytes even in the short format.
      bool Mini = Short && Values.size() <= 255 && Body.size() <= 255;
      bool Single = Values.size() == 1;
      // A single string in short form gets 0x01 + 0x02 + 0x08 = 0x0B. The 0x08 bit tells the
      // reader that the count is left out, so it must agree with the test on Single below.
      Fields.push_back(static_cast<char>(0x01 | (Mini ? 0x02 : 0) | (FixedSize(Field) ? 0x04 : 0) |
                                         (Single ? 0x08 : 0)));
      Put(Fields, Field.Type, 4);
      if (!Single) Put(Fields, Values.size(), Mini ? 1 : 4);
      Put(Fields, Body.size(), Mini ? 1 : 4);
      Fields.push_back(static_cast<char>(Field.Name.size()));
      Fields += Field.Name + Body;
    }
    // The fixed part is 18 bytes: four words, the flags byte and the closing zero. It is added to
    // the length of the fields.
    uint32_t Size = 4 + 4 + 4 + 4 + 1 + Fields.size() + 1;
    // The checksum sums the header bytes from the size on, as they stand in
    // the file, read as big-endian words; the flags byte is left over.
    std::string Checked;
    // Put applies the target byte order, so a little-endian size of 64 stands as 40 00 00 00 and
    // adds 0x40000000 to the sum, not 0x40.
    Put(Checked, Size, 4);
    Put(Checked, Message.What, 4);
    uint32_t Checksum = 0;
    for (size_t At = 0; At < Checked.size(); At += 4)
      Checksum += (uint8_t(Checked[At]) << 24) | (uint8_t(Checked[At + 1]) << 16) |
                  (uint8_t(Checked[At + 2]) << 8) | uint8_t(Checked[At + 3]);
    Checksum += 0x01;  // the flags byte
    std::string Out;
    Put(Out, 0x464F4231, 4);  // 'FOB1'
    Put(Out, Checksum, 4);
    Put(Out, Size, 4);
    Put(Out, Message.What, 4);
    Out.push_back(0x01);
    return Out + Fields + '\0';
  }

  ForeignFormat m_Format;
};
