// kalvanectl: sends one scripting request to kalvane and prints the reply,
// as the hey tool does, or runs one of its own verbs for people.
#include <cstdio>
#include <string>
#include <vector>

#include "Dump.h"
#include "ModelTextVerbs.h"
#include "OwnVerbs.h"
#include "Parser.h"
#include "Printer.h"
#include "Sender.h"
#include "app/MessageJson.h"
#include "app/PropertyInfo.h"

namespace {

// A verb longer than four characters names a what code in one of the
// application's value tables.
// When the application cannot be asked, error says why.
bool LookUpVerb(const std::string& verb, bigtime_t timeout, uint32* what, std::string* error) {
  BMessage request(B_GET_SUPPORTED_SUITES);
  BMessage reply;
  if (SendRequest(request, timeout, &reply, error) != B_OK) return false;
  const void* data = nullptr;
  ssize_t size = 0;
  for (int32 i = 0; reply.FindData("messages", B_PROPERTY_INFO_TYPE, i, &data, &size) == B_OK; ++i) {
    BPropertyInfo info;
    if (info.Unflatten(B_PROPERTY_INFO_TYPE, data, size) != B_OK) continue;
    for (int32 v = 0; v < info.CountValues(); ++v) {
      if (verb == info.Values()[v].name) {
        *what = info.Values()[v].value;
        return true;
      }
    }
  }
  return false;
}

void Complain(const CommandLine& line, const std::string& text) {
  if (!line.silent) std::fprintf(stderr, "kalvanectl: %s\n", text.c_str());
}

// Prints the reply of a hey request and gives the exit status.
int PrintReply(const CommandLine& line, const BMessage& reply) {
  std::string error;
  bool refused = line.errorsFail && ReplyCarriesError(reply, &error);
  if (line.silent) return refused || IsErrorReply(reply) ? 1 : 0;
  if (line.json) {
    std::fputs((message_to_json(reply) + "\n").c_str(), stdout);
  } else if (!refused) {
    std::fputs(FormatReply(reply, line.onlyResult).c_str(), stdout);
    std::string cut = line.onlyResult ? "" : CutTextField(reply);
    if (!cut.empty())
      Complain(line, "the text of \"" + cut + "\" was cut at 512 characters; -j prints it whole"
                     " (-o too, for \"result\"), and kalvanectl log NAME a Command's whole output");
  }
  if (refused) Complain(line, error);
  return refused || IsErrorReply(reply) ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  if (words.empty()) {
    std::fputs(UsageText(), stderr);
    return 1;
  }
  int exitCode = 0;
  if (RunModelTextVerb(words, &exitCode)) return exitCode;
  CommandLine line;
  std::string error, lookupError;
  VerbLookup lookup = [&line, &lookupError](const std::string& verb, uint32* what) {
    return LookUpVerb(verb, line.timeout, what, &lookupError);
  };
  if (ParseCommandLine(words, lookup, &line, &error) != B_OK) {
    // A verb could not be looked up because the application did not answer.
    Complain(line, lookupError.empty() ? error : lookupError);
    return line.usageError ? 2 : 1;
  }
  if (line.help) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  if (line.version) {
    std::printf("kalvanectl %s\n", KALVANE_VERSION);
    return 0;
  }
  if (!line.dumpPath.empty()) return DumpFile(line.dumpPath.c_str());
  if (!line.verb.empty()) return RunOwnVerb(line);

  BMessage reply;
  if (SendRequest(line.request, line.timeout, &reply, &error) != B_OK) {
    Complain(line, error);
    return 1;
  }
  return PrintReply(line, reply);
}
