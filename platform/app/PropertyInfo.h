// property_info tables and BPropertyInfo, which matches scripting requests
// against them and flattens them for suite queries.
#pragma once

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

enum value_kind { B_COMMAND_KIND = 0, B_TYPE_CODE_KIND = 1 };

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
  explicit BPropertyInfo(const property_info* properties = nullptr,
                         const value_info* values = nullptr);
  ~BPropertyInfo();

  // Index of the first matching row, or -1; stores its extra_data.
  int32 FindMatch(BMessage* message, int32 index, BMessage* specifier, int32 form,
                  const char* property, void* data = nullptr) const;

  const property_info* Properties() const;
  const value_info* Values() const;
  int32 CountProperties() const;
  int32 CountValues() const;

  type_code TypeCode() const { return B_PROPERTY_INFO_TYPE; }
  ssize_t FlattenedSize() const;
  status_t Flatten(void* buffer, ssize_t size) const;
  // Reads a flattened table (owning copies of its strings).
  status_t Unflatten(type_code code, const void* buffer, ssize_t size);
  // The table as hey prints it.
  std::string ToString() const;

 private:
  struct Owned;
  const property_info* m_Properties;
  const value_info* m_Values;
  Owned* m_Owned = nullptr;
};
