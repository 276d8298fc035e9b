/*
 * Replaces null texts with defaults first, so the formatting never meets a null, then prints one
 * flushed line.
 */
#include "app/DisplayErrorMessage.h"

#include <cstdio>

#include "support/Errors.h"

void DisplayErrorMessage(const char* MessageString, int ErrorNumber, const char* TitleString) {
  if (TitleString == nullptr) TitleString = "QORVKalvane Error Message";
  if (MessageString == nullptr)
    MessageString = ErrorNumber == 0 ? "No error, no message, why bother?" : "Something went wrong";

  // Declared outside the if because MessageString may still point into it at the fprintf; snprintf
  // cuts longer text to 2523 characters.
  char Text[2524];
  if (ErrorNumber != 0) {
    snprintf(Text, sizeof(Text), "%s, error code $%X/%d (%s) has occurred.", MessageString,
             static_cast<unsigned>(ErrorNumber), ErrorNumber,
             StatusText(ErrorNumber).c_str());
    MessageString = Text;
  }
  fprintf(stderr, "%s: %s\n", TitleString, MessageString);
  fflush(stderr);
}
