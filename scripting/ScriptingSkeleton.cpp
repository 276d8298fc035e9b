/*
 * Works out what a scripting request asks for and words the refusal when it can't be served.
 * ReadOwnScriptingRequest fills an InnermostSpecifier and checks it against the object's table;
 * FormatUnsupportedOperation later prints the same struct, so it must still be alive then.
 */
#include "scripting/ScriptingSkeleton.h"

#include <cstdarg>
#include <cstdio>

#include "scripting/PropertyTables.h"

bool ReadOwnScriptingRequest(BMessage* MessagePntr, const property_info* Table,
                             const char* DirectProperty, InnermostSpecifier* Out) {
  if (!IsScriptingCommand(MessagePntr->what)) return false;
  if (!MessagePntr->HasSpecifiers()) {
    if (DirectProperty == nullptr) return false;
    Out->SpecificationKind = B_DIRECT_SPECIFIER;
    Out->PropertyNamePntr = DirectProperty;
  } else {
    // Index 0 is the innermost specifier. The request's current index is moved back there first,
    // because popping during resolution leaves it elsewhere.
    int32 SpecifierIndex = 0;
    MessagePntr->SetCurrentSpecifier(0);
    if (MessagePntr->GetCurrentSpecifier(&SpecifierIndex, &Out->SpecifierMessage,
                                         &Out->SpecificationKind,
                                         &Out->PropertyNamePntr) != B_OK)
      return false;
  }
  return IsItOurScriptingCommand(Table, Out->PropertyNamePntr, Out->SpecificationKind);
}

void FormatUnsupportedOperation(char* Buffer, size_t BufferSize, uint32 What,
                                const InnermostSpecifier& Specifier, const char* ObjectFormat,
                                ...) {
  int Length = snprintf(Buffer, BufferSize,
                        "Scripting operation code %c%c%c%c (get, set, count, etc) or access type "
                        "%d (direct=1, index=2, reverse index=3, range=4, reverse range=5, "
                        "name=6, ID=7) is unsupported for property \"%s\" ",
                        char(What >> 24), char(What >> 16), char(What >> 8), char(What),
                        int(Specifier.SpecificationKind), Specifier.PropertyNamePntr);
  // snprintf returns the length the whole text needs, so a cut text ends here without its ending;
  // otherwise the size left below would wrap around. With 256 bytes and a Length of 200, 56
  // remain.
  if (Length < 0 || size_t(Length) >= BufferSize) return;
  va_list Arguments;
  va_start(Arguments, ObjectFormat);
  vsnprintf(Buffer + Length, BufferSize - size_t(Length), ObjectFormat, Arguments);
  va_end(Arguments);
}
