// The application's scripting operations on Commands, Models and the
// temporary directory. Each returns B_OK, having filled the reply where the
// operation answers with fields, or a failure status with its text written
// into ErrorText.
#pragma once

#include <cstddef>

#include "app/Message.h"

class KalvaneApp;

// Create a Command named by "name" ("Unnamed" when absent), empty or
// rebuilt from the Model named by "model".
status_t CreateCommand(KalvaneApp* AppPntr, const BMessage* MessagePntr, char* ErrorText,
                       size_t ErrorTextSize);

// The Model names, their input and output data types, and the Model serial.
void ListModels(const KalvaneApp* AppPntr, BMessage* ReplyPntr);
// A Model made from the Command named by "name".
status_t CreateModel(KalvaneApp* AppPntr, const BMessage* MessagePntr, char* ErrorText,
                     size_t ErrorTextSize);
// Deletes the Model that the name specifier names.
status_t DeleteModel(KalvaneApp* AppPntr, const BMessage* SpecifierMsgPntr, char* ErrorText,
                     size_t ErrorTextSize);

// Changes the temporary directory to NewValue ("" for the system default).
// PropertyNamePntr is the property as the client spelled it.
status_t ChangeUserTempDir(KalvaneApp* AppPntr, const char* PropertyNamePntr, const char* NewValue,
                           char* ErrorText, size_t ErrorTextSize);
