// The text form of Models: a JSON file holding one Model (an object) or
// several (an array of objects), for specialists who write Models in a
// text editor. Each Model object has
//   "Name"       the Model's name (required),
//   "Version"    its version, the "Original Model" datestamp,
//   "Template"   a string, or an array of its lines,
//   "Trigger"    a string,
//   "Disabled", "LogFileEnabled", "Subsidiary"   bools,
//   "UserData"   an object: key -> a string, or an array of strings,
//   "Fields"     an array of {"Name", "Value", "UserData"},
//   "Children"   an array of subsidiary Commands, written as Models are.
// Everything but "Name" may be left out. The archive built from it is the
// one the application writes for a Command: the UserData entries in the
// order written, "Original Model" (from "Version") last among them, then
// the three flags, Template, Trigger, the Fields and the children.
#pragma once

#include <string>

#include "app/Message.h"

// Builds a Model file (the 'QKLV' message whose "ModelList" holds the
// archived Models) from the text. On failure error is one line,
// "LINE:COLUMN: what is wrong", and the message is left empty.
status_t ModelFileFromText(const std::string& text, BMessage* modelFile, std::string* error);

// The text of the Models in a message holding a "ModelList" (a Model file
// or a settings file). Fails, with error saying why, when there is no
// Model or when a Model holds something the text form cannot give back
// byte for byte.
status_t TextFromModelFile(const BMessage& modelFile, std::string* text, std::string* error);

// The text of one archived Command, the way a Model made from it is shown.
status_t TextFromArchive(const BMessage& archive, std::string* text, std::string* error);
