// Reports a background failure as one line on standard error.
#pragma once

// A null TitleString or MessageString takes a default text; a nonzero
// ErrorNumber adds the code in hexadecimal, decimal and as a description.
void DisplayErrorMessage(const char* MessageString, int ErrorNumber, const char* TitleString);
