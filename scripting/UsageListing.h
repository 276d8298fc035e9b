// The usage listing printed at start-up: title, revision, description and
// every scripting operation of every suite with its help text.
#pragma once

#include <ostream>

// Writes TextPntr as lines of at most LineLength characters (a word longer
// than a line is broken hard at LineLength), each ended by an end of line.
// Line breaks in the text end lines; spaces and tabs at the start of every
// line are dropped. A LineLength below 1 writes the text unchanged.
void WrapTextToStream(std::ostream& OutputStream, const char* TextPntr, const int LineLength);

// The title, revision and description wrapped at WrapWidth, then, when
// ListCommands is true, the scripting operations of each suite.
void PrintUsage(std::ostream& OutputStream, int WrapWidth, bool ListCommands);

// As a manipulator: `std::cout << PrintUsage` writes the whole listing 79
// columns wide and flushes the stream.
std::ostream& PrintUsage(std::ostream& OutputStream);
