/*
 * Completes a copy of the caller's request with its specifiers, sends it, and folds a failed send
 * and an error reply into one false result.
 */
#include "Ask.h"

#include "Printer.h"
#include "Sender.h"

bool Ask(BMessage request, const std::vector<Specifier>& specifiers, bigtime_t timeout,
         BMessage* reply, std::string* error) {
  for (const Specifier& specifier : specifiers) {
    // An index wins over a name; 0 is a valid index.
    if (specifier.index >= 0)
      request.AddSpecifier(specifier.property, specifier.index);
    else if (!specifier.name.empty())
      request.AddSpecifier(specifier.property, specifier.name.c_str());
    else
      request.AddSpecifier(specifier.property);
  }
  if (SendRequest(request, timeout, reply, error) != B_OK) return false;
  return !ReplyCarriesError(*reply, error);
}
