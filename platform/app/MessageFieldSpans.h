// Where the fields and items of a flattened message lie, for a reader that
// takes a large message apart without building it whole.
#pragma once

#include <string_view>
#include <vector>

#include "support/SupportDefs.h"

struct FlattenedField {
  std::string_view Name;
  type_code Type = 0;
  bool FixedSize = true;
  std::vector<std::string_view> Items;  // each item's bytes, where they lie
};

// The what code and the fields of a message in the platform's own form,
// written in this machine's byte order, that fills the bytes exactly. The
// layout and every string item pass the checks a BMessageReader makes;
// inner messages are not read, the caller reads each one level down. Any
// other input, another form included, gives B_BAD_DATA: such bytes are for
// the BMessageReader to judge. The spans point into Data.
status_t LocateFlattenedFields(const char* Data, size_t Size, uint32* WhatPntr,
                               std::vector<FlattenedField>* FieldsPntr);
