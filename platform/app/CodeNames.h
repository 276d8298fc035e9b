// The names that the hey tool prints for well-known what codes, type
// codes, specifier kinds and statuses, and its quoted form for other codes.
#pragma once

#include <string>

#include "support/SupportDefs.h"

// The constant's name ("B_GET_PROPERTY", "B_STRING_TYPE", ...), or null.
const char* code_constant_name(uint32 code);

// The name when known; otherwise the significant characters quoted
// ('QKLV', 'ab' for 0x00006162), or, when one of them is not printable,
// the signed decimal value followed by "L". Zero prints as B_NO_SPECIFIER.
std::string code_display_name(uint32 code);

// The four characters, always all four: abcd.
std::string code_four_chars(uint32 code);
// The same, quoted: 'abcd'.
std::string code_quoted_four(uint32 code);
