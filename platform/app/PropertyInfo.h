// property_info tables and BPropertyInfo, which matches scripting requests
// against them and flattens them for suite queries.
#pragma once

#include <memory>
#include <string>

#include "app/Message.h"

struct compound_type {
  struct field_pair {
    const char* name;
    type_code type;
  };
  field_pair pairs[5];
};

struct property_info {
  const char* name;
  uint32 commands[10];
  uint32 specifiers[10];
  const char* usage;
  uint32 extra_data;
  uint32 types[10];
  compound_type ctypes[3];
  uint32 _reserved[10];
};

// Four bytes on the wire; a kind read from outside may be any of them.
enum value_kind : uint32 { B_COMMAND_KIND = 0, B_TYPE_CODE_KIND = 1 };

struct value_info {
  const char* name;
  uint32 value;
  value_kind kind;
  const char* usage;
  uint32 extra_data;
  uint32 _reserved[10];
};

class BPropertyInfo {
 public:
  // Wraps the tables without copying them; each ends with a row whose name
  // is null.
  explicit BPropertyInfo(const property_info* properties = nullptr,
                         const value_info* values = nullptr);
  ~BPropertyInfo();
  BPropertyInfo(const BPropertyInfo&) = delete;
  BPropertyInfo& operator=(const BPropertyInfo&) = delete;

  // Index of the first row whose name equals property (case-sensitively),
  // whose commands are empty or (at index 0 only) hold message->what, and
  // whose specifiers are empty or hold form; or -1. On a match the row's
  // extra_data goes to *data (a uint32) when data is given.
  int32 FindMatch(BMessage* message, int32 index, BMessage* specifier, int32 form,
                  const char* property, void* data = nullptr) const;

  const property_info* Properties() const;
  const value_info* Values() const;
  int32 CountProperties() const;
  int32 CountValues() const;

  type_code TypeCode() const { return B_PROPERTY_INFO_TYPE; }
  bool IsFixedSize() const { return false; }
  ssize_t FlattenedSize() const;
  status_t Flatten(void* buffer, ssize_t size) const;
  status_t Flatten(std::string* out) const;
  // Reads a flattened table in either byte order, checking every size; the
  // object then owns copies of the strings.
  status_t Unflatten(type_code code, const void* buffer, ssize_t size);
  // The table as hey prints it, each line ended by a line break; in a
  // value line hey puts a line break before it.
  std::string ToString() const;

 private:
  struct Owned;
  const property_info* m_Properties;
  const value_info* m_Values;
  std::unique_ptr<Owned> m_Owned;
};

// Adds the flattened table as one item of a variable-size 'SCTD' field.
status_t add_property_info(BMessage* message, const char* name, const BPropertyInfo& info);
// What a class adds to a suites reply: its suite to "suites" and its
// table to "messages".
status_t add_suite(BMessage* data, const char* suite, const property_info* properties);
