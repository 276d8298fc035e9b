// What kalvanectl's own verbs share: the command line, how to ask the
// application, how to print and how to fail.
#pragma once

#include <string>
#include <vector>

#include "Ask.h"
#include "Colour.h"
#include "Parser.h"
#include "Table.h"
#include "VerbArguments.h"

struct VerbContext {
  const CommandLine& line;
  VerbArguments arguments;
  Painter out = Painter::ForStandardOutput();
  Painter err = Painter::ForStandardError();
  int64 now = 0;

  // The time a request may take: -t, else 10 s.
  bigtime_t Timeout() const;
  // Asks the application itself (no Command specifier) or a Command.
  bool AskApplication(BMessage request, const char* property, BMessage* reply, std::string* error) const;
  bool AskCommand(BMessage request, std::vector<Specifier> specifiers, BMessage* reply,
                  std::string* error) const;
  // The Command's status message; false (error saying so) when there is no
  // Command of that name.
  bool Status(BMessage* status, std::string* error) const;
  // Waits (at most maxWait) for the application's serial to differ from
  // *serial and updates it; false when the application could not be asked.
  bool WaitForChange(int32* serial, bigtime_t maxWait) const;

  // Prints one line on standard error and gives the exit status 1.
  int Fail(const std::string& text) const;
  void Warn(const std::string& text) const;
  void Print(const std::string& text) const;
};

// Reading verbs (StatusVerbs.cpp) and acting ones (RunVerbs.cpp).
int ListVerb(const VerbContext& context);
int ShowVerb(const VerbContext& context);
int CalendarVerb(const VerbContext& context);
int HistoryVerb(const VerbContext& context);
int RunVerb(const VerbContext& context);
int StopVerb(const VerbContext& context);
int LogVerb(const VerbContext& context);

// An int64 field, or fallback when it is absent.
int64 Int64Field(const BMessage& message, const char* name, int64 fallback = 0);

// A finished run's exit code as people read it: "0 ok", "2 failed",
// "stopped", "137 failed: signal 9".
Cell ExitCell(int32 exitCode, bool stopped);
// A time and how far it lies from now: "Mon 2025-07-14 23:30 (in 3 h)".
std::string WhenText(const VerbContext& context, int64 when);
