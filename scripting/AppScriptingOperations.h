// The application's scripting operations on Commands, Models and the
// temporary directory. Each reports through the request: it succeeds,
// having filled the reply where the operation answers with fields, or
// fails with a status and its text.
#pragma once

#include "scripting/ScriptingRequest.h"

class KalvaneApp;

// Create a Command named by "name" ("Unnamed" when absent), empty or
// rebuilt from the Model named by "model".
void CreateCommand(KalvaneApp* AppPntr, ScriptingRequest& Request);

// The Model names, their input and output data types, and the Model serial.
void ListModels(const KalvaneApp* AppPntr, ScriptingRequest& Request);
// A Model made from the Command named by "name".
void CreateModel(KalvaneApp* AppPntr, ScriptingRequest& Request);
// Deletes the Model that the name specifier names.
void DeleteModel(KalvaneApp* AppPntr, ScriptingRequest& Request);

// Changes the temporary directory to NewValue ("" for the system default).
void ChangeUserTempDir(KalvaneApp* AppPntr, ScriptingRequest& Request, const char* NewValue);
