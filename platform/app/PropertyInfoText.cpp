// BPropertyInfo::ToString: the property table as the hey tool prints it.
#include <cstdio>

#include "app/CodeNames.h"
#include "app/PropertyInfo.h"

namespace {

// Each word ends in a space, so that several can be joined directly. Codes outside 1 to 7 all
// print as <NONE>.
const char* SpecifierWord(uint32 kind) {
  switch (kind) {
    case 1: return "DIRECT ";
    case 2: return "INDEX ";
    case 3: return "REV.INDEX ";
    case 4: return "RANGE ";
    case 5: return "REV.RANGE ";
    case 6: return "NAME ";
    case 7: return "ID ";
    default: return "<NONE> ";
  }
}

// Pads to the column, or adds two spaces when the text already reaches it.
void PadTo(std::string* text, size_t column) {
  if (text->size() < column)
    text->append(column - text->size(), ' ');
  else
    text->append("  ");
}

// A name of the full width or longer is returned uncut and pushes the rest of the line to the
// right. A null name gives only spaces.
std::string RightAligned(const char* name, size_t width) {
  std::string text = name != nullptr ? name : "";
  if (text.size() >= width) return text;
  return std::string(width - text.size(), ' ') + text;
}

// The columns are laid out on their own and joined to the name afterwards, so 36 and 60 count from
// the end of the 19-character name part. With a name of up to 16 characters, specifiers start at
// 19 + 36 = 55 and types at 79, below their headings.
std::string PropertyRow(const property_info& row) {
  std::string columns;
  for (int i = 0; i < 10 && row.commands[i] != 0; ++i) {
    const char* name = code_constant_name(row.commands[i]);
    columns += (name != nullptr ? std::string(name) : code_quoted_four(row.commands[i])) + " ";
  }
  PadTo(&columns, 36);
  for (int i = 0; i < 10 && row.specifiers[i] != 0; ++i) columns += SpecifierWord(row.specifiers[i]);
  PadTo(&columns, 60);
  for (int i = 0; i < 10 && row.types[i] != 0; ++i) columns += code_four_chars(row.types[i]) + " ";
  for (int c = 0; c < 3 && row.ctypes[c].pairs[0].name != nullptr; ++c)
    for (int p = 0; p < 5 && row.ctypes[c].pairs[p].name != nullptr; ++p)
      columns += std::string("(") + row.ctypes[c].pairs[p].name + " " +
                 code_four_chars(row.ctypes[c].pairs[p].type) + ")";
  std::string line = RightAligned(row.name, 16) + "   " + columns + "\n";
  line += std::string(19, ' ') + "Usage: " + (row.usage != nullptr ? row.usage : "") + "\n";
  return line;
}

std::string ValueRow(const value_info& value) {
  char hex[32];
  // The number is padded with spaces and not zeros: 0x1f prints as "0x", six spaces and "1f".
  std::snprintf(hex, sizeof hex, "0x%8x", value.value);
  std::string line = RightAligned(value.name, 16) + "   " + hex + " (" +
                     code_quoted_four(value.value) + ")";
  // Here the column counts from the start of the line, as the name is already in it: 55 is where
  // the heading "kind" stands.
  PadTo(&line, 55);
  line += value.kind == B_COMMAND_KIND     ? "COMMAND         "
          : value.kind == B_TYPE_CODE_KIND ? "TYPE CODE       "
                                           : "unknown         ";
  line += "\n";
  // A value without usage gets no usage line, whereas a property row prints "Usage: " even with
  // nothing after it.
  if (value.usage != nullptr) line += std::string(19, ' ') + "Usage: " + value.usage + "\n";
  return line;
}

}  // namespace

std::string BPropertyInfo::ToString() const {
  std::string text = std::string(8, ' ') + "property" + std::string(3, ' ') + "commands" +
                     std::string(28, ' ') + "specifiers" + std::string(14, ' ') + "types\n";
  text += std::string(99, '-') + "\n";
  for (int32 i = 0; i < CountProperties(); ++i) text += PropertyRow(m_Properties[i]);
  // A value table that is present but empty is treated like a missing one: no heading is printed.
  if (CountValues() > 0) {
    text += "\n" + std::string(12, ' ') + "name" + std::string(3, ' ') + "value" +
            std::string(31, ' ') + "kind\n";
    text += std::string(80, '-') + "\n";
    for (int32 i = 0; i < CountValues(); ++i) text += ValueRow(m_Values[i]);
  }
  return text;
}
