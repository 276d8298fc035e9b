// Path texts: joining and splitting without normalisation, the canonical
// form, and the absolute path of an entry (its folder resolved, its own name kept, so a link stays the link).
#pragma once

#include <string>

#include "support/SupportDefs.h"

// Directory and Leaf with one "/" between them; nothing else is touched.
std::string JoinPath(const std::string& Directory, const std::string& Leaf);

// The text before the last "/": "." when there is none, "/" for an entry
// of the root.
std::string ParentPath(const std::string& Path);
// The text after the last "/" (all of Path when there is none).
std::string LeafName(const std::string& Path);
// Path with every link, "." and ".." resolved; the entry must exist.
status_t CanonicalPath(const std::string& Path, std::string* Result);

// The absolute path of the entry at path, with its parent folder resolved to
// its canonical form and the leaf name kept as written. Trailing slashes are
// dropped. An entry named "", "." or ".." gives B_BAD_VALUE.
status_t GetEntryPath(const char* path, std::string* absolutePath, std::string* leafName);
