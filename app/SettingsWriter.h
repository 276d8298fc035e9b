// Writing the settings file's message straight from the Commands.
#pragma once

#include "support/SupportDefs.h"

class KalvaneApp;

// Writes the settings message of the application to Fd, a new and empty
// file: the temporary directory, the log file limit when it is not the
// default, every Command archived without its subsidiary children (they
// are entries of their own), and the Models that are not built in. The
// bytes are those of that message made and flattened; a large library is
// written in large pieces as its archives are made.
status_t WriteSettingsMessage(const KalvaneApp& App, int Fd);
