// The steps every scriptable object takes before it looks at a request's
// property: reading the innermost specifier back and matching it against
// the object's table, and the generic unsupported-operation text.
#pragma once

#include <cstddef>

#include "app/Message.h"
#include "app/PropertyInfo.h"

// The innermost specifier of a request. PropertyNamePntr points into
// SpecifierMessage (or at a constant), so the struct is not copied.
struct InnermostSpecifier {
  BMessage SpecifierMessage;
  int32 SpecificationKind = B_DIRECT_SPECIFIER;
  const char* PropertyNamePntr = nullptr;

  InnermostSpecifier() = default;
  InnermostSpecifier(const InnermostSpecifier&) = delete;
  InnermostSpecifier& operator=(const InnermostSpecifier&) = delete;
};

// Reads the innermost specifier again (even when a resolver has popped it)
// and matches it against Table. A request without specifiers names
// DirectProperty with the direct specifier; with a null DirectProperty it
// is not ours. False when the request is no scripting command, its
// specifier cannot be read, or it names no row of the table: the caller
// passes it on to its parent class.
bool ReadOwnScriptingRequest(BMessage* MessagePntr, const property_info* Table,
                             const char* DirectProperty, InnermostSpecifier* Out);

// Writes the unsupported-operation text: the what code's four characters
// from the most significant byte, the specifier kind and the property,
// then the object's own ending, formatted from ObjectFormat.
void FormatUnsupportedOperation(char* Buffer, size_t BufferSize, uint32 What,
                                const InnermostSpecifier& Specifier, const char* ObjectFormat, ...)
    __attribute__((format(printf, 5, 6)));
