/*
 * Prints the usage listing: the introduction texts first, then, when asked for, one section for
 * each suite, built from the property tables. PrintUsage drives it and passes one width down, so
 * the introduction and the help texts wrap alike through WrapTextToStream, while headings and
 * operation lines go out unwrapped. The tables carry no length, so each walk stops at the row
 * whose name is null. The overload that takes only a stream fixes the width at 79 and turns the
 * operations on.
 */
#include "scripting/UsageListing.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "app/AppDefs.h"
#include "scripting/PropertyTables.h"

namespace {

// Where to cut a full line: before the white space that precedes its last
// word, or 0 when the line holds no white space at all.
int FindWrapPoint(const char* LinePntr, int LineLength) {
  // With "run the job" and a length of 9 the buffer holds "run the j": the first loop steps back
  // from 8 to the space at 7, the second finds no more white space before it, and 7 keeps "run
  // the". The second loop matters for runs of spaces, which would otherwise trail on the line.
  int Cut = LineLength - 1;
  while (Cut > 0 && !isspace(static_cast<unsigned char>(LinePntr[Cut]))) Cut--;
  while (Cut > 0 && isspace(static_cast<unsigned char>(LinePntr[Cut - 1]))) Cut--;
  return Cut;
}

const char* const kTitle = "QORVKalvane - For editing and running commands.";

// The leading line break makes an empty line under the title, since wrapping drops spaces and tabs
// but not line breaks.
const char* const kRevision = "\n$Revision: 2.91 $ Feb 18 2018, 20:14:10.";

const char* const kDescription =
    "\nThis program maintains a library of commands which can be executed when requested or "
    "when a specified time of day arrives.  The commands can also be edited with a graphical "
    "user interface (available commercially) designed to keep the complexity down for "
    "ordinary users.\n"
    "\n"
    "A specialist sets up a template for each kind of command, specifying the full command "
    "line arguments and marking out key fields within those arguments for user editing, "
    "along with providing descriptions and default values for those key fields.  Then the "
    "ordinary user only needs to fill in the key fields, assisted by the descriptions.\n"
    "\n"
    "Commands are triggered either by a cron style time specification, by the user hitting "
    "the Run button, or by BeOS/Haiku scripting operations (which can be sent via the \"Hey\" "
    "utility program).\n"
    "\n"
    "Speaking of \"Hey\", scripting operations can be used for creating new Commands, running "
    "them and even modifying existing ones.  Send Hey's GetSuites command to the various "
    "different objects in QORVKalvane (the Application itself, Command objects, Field "
    "objects) to see what scripting operations are available.  You can also see the list of "
    "scripting operations if you run QORVKalvane from the command line.";

struct SuiteStruct {
  const property_info* m_PropInfoPntr;
  const char* m_SuiteName;  // the last word of the suite name
};

// Sections print in this order. The status suite is not listed here because it puts two tables
// under one heading, which PrintStatusSuite handles.
const SuiteStruct ScriptingSuites[] = {
    {g_AppScriptingPropertyList, "application"},
    {g_CommandScriptingPropertyList, "command"},
    {g_FieldScriptingPropertyList, "field"},
    {g_UserDataScriptingPropertyList, "userdata"},
};

// The operation line of a row, named by its first command only.
void PrintOperation(std::ostream& OutputStream, const property_info& Row) {
  // An empty command list is filled with zeros, so such a row reaches the default case.
  switch (Row.commands[0]) {
    case B_GET_PROPERTY: OutputStream << "Get " << Row.name; break;
    case B_SET_PROPERTY: OutputStream << "Set " << Row.name << " NewValue"; break;
    case B_COUNT_PROPERTIES: OutputStream << "Count " << Row.name; break;
    case B_CREATE_PROPERTY: OutputStream << "Create " << Row.name; break;
    case B_DELETE_PROPERTY: OutputStream << "Delete " << Row.name; break;
    case B_EXECUTE_PROPERTY: OutputStream << "Execute " << Row.name; break;
    default: OutputStream << "N/A " << Row.name; break;  // a sub-object specifier row
  }
  OutputStream << std::endl;
}

// The status suite, after the four original sections: the application's
// rows, then a Command's.
void PrintStatusSuite(std::ostream& OutputStream, int WrapWidth) {
  OutputStream << "\nScripting operations for " << g_StatusSuiteName << ":" << std::endl
               << std::endl;
  for (const property_info* Table : {g_StatusAppPropertyList, g_StatusCommandPropertyList}) {
    for (const property_info* RowPntr = Table; RowPntr->name != nullptr; RowPntr++) {
      PrintOperation(OutputStream, *RowPntr);
      WrapTextToStream(OutputStream, RowPntr->usage, WrapWidth);
      OutputStream << std::endl;
    }
  }
}

}  // namespace

void WrapTextToStream(std::ostream& OutputStream, const char* TextPntr, const int LineLength) {
  if (TextPntr == nullptr) TextPntr = "";
  // Without a usable width nothing is stripped or broken, and the buffer below is never sized from
  // a zero or negative length.
  if (LineLength < 1) {
    OutputStream << TextPntr << std::endl;
    return;
  }
  // The extra element stays 0 because the copy fills at most LineLength characters, so the
  // searches in the buffer end even when a line is full.
  std::vector<char> Line(LineLength + 1, 0);
  const char* RestPntr = TextPntr;
  while (true) {
    RestPntr += strspn(RestPntr, " \t");
    if (*RestPntr == 0) break;
    // A shorter rest is padded with zeros, which wipes out what the previous, longer line left
    // behind.
    strncpy(Line.data(), RestPntr, LineLength);
    int LineEnd = static_cast<int>(strcspn(Line.data(), "\n"));
    if (LineEnd < LineLength) {
      // The text's own line break, or its end, comes first.
      bool AtLineBreak = Line[LineEnd] == '\n';
      Line[LineEnd] = 0;
      OutputStream << Line.data() << std::endl;
      // Steps over the line break, but stays on the terminator at the end of the text so that the
      // next pass leaves the loop.
      RestPntr += LineEnd + (AtLineBreak ? 1 : 0);
      continue;
    }
    int Cut = FindWrapPoint(Line.data(), LineLength);
    if (Cut == 0) Cut = LineLength;  // one word fills the line: break it hard
    Line[Cut] = 0;
    OutputStream << Line.data() << std::endl;
    // Cut is at least 1 here, so each pass moves forward; blanks at the cut are dropped by the
    // next pass.
    RestPntr += Cut;
  }
}

void PrintUsage(std::ostream& OutputStream, int WrapWidth, bool ListCommands) {
  WrapTextToStream(OutputStream, kTitle, WrapWidth);
  WrapTextToStream(OutputStream, kRevision, WrapWidth);
  WrapTextToStream(OutputStream, kDescription, WrapWidth);
  // The About box relies on this early return to show the introduction alone.
  if (!ListCommands) return;

  for (const SuiteStruct& Suite : ScriptingSuites) {
    OutputStream << "\nScripting operations for suite/vnd.hollins.kalvane." << Suite.m_SuiteName
                 << ":" << std::endl
                 << std::endl;
    for (const property_info* RowPntr = Suite.m_PropInfoPntr; RowPntr->name != nullptr; RowPntr++) {
      PrintOperation(OutputStream, *RowPntr);
      WrapTextToStream(OutputStream, RowPntr->usage, WrapWidth);
      OutputStream << std::endl;
    }
  }
  PrintStatusSuite(OutputStream, WrapWidth);
}

std::ostream& PrintUsage(std::ostream& OutputStream) {
  PrintUsage(OutputStream, 79, true);
  OutputStream.flush();
  return OutputStream;
}
