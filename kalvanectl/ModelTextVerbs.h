// The Model text verbs of kalvanectl, for specialists:
//   kalvanectl model-text FILE              the Models of a Model file (or
//                                           of a settings file) as text
//   kalvanectl model-text --model NAME      a Model of the running application
//   kalvanectl model-text --command NAME    a Command of the running
//                                           application, as a Model of it
//   kalvanectl model-build TEXT OUT         writes the Model file OUT
#pragma once

#include <string>
#include <vector>

// Whether the words start with one of the verbs above; if so the verb has
// run and exitCode holds what kalvanectl exits with.
bool RunModelTextVerb(const std::vector<std::string>& words, int* exitCode);
