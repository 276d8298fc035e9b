// How a value word of the command line becomes a field of the request:
// hey's typing, with two mends (see ParseValue).
#pragma once

#include <string>

#include "app/Message.h"

// Adds the field the word stands for to the request.
//  - A number (digits and '.', the first may be '-') is an int32, or a
//    float when it holds a '.'; true and false (any case) are bools. Both
//    go to "data".
//  - When splitName is true, a word holding '=' after its first character
//    names the field before the '=' and gives the value after it.
//    A "to VALUE" word never splits: it always fills "data".
//  - A typed prefix counts only when a bracket follows it: int8(...),
//    int16, int32, int64, bool, float, double, BPoint, BRect, rgb_color and
//    file(PATH) or file[PATH]. So "file.txt" and "double-check" stay strings.
//  - Anything else is a string; a leading double quote (and a final one)
//    is dropped, which is how "42" or "true" is sent as a string.
// Fails only for a file that does not exist; error then says so.
status_t ParseValue(const std::string& word, bool splitName, BMessage* request,
                    std::string* error);
