// The link between a Command and the Model it was made from: the UserData
// entry "Original Model", holding the Model's name and then its version
// (the date and time the Model was made).
#pragma once

#include <string>

#include "app/Message.h"

inline constexpr const char* kOriginalModelKey = "Original Model";

// The version inside a Model archive: the second "result" string of its
// first "UserData" entry whose key is exactly "Original Model" (letter
// case counts); empty when there is none. Defined in app/Models.cpp.
std::string ModelArchiveVersion(const BMessage* ModelPntr);
