// Resources: blobs built into the binary, found by type and name.
#pragma once

#include "support/SupportDefs.h"

class BResources {
 public:
  // The data of the resource, or null; its size goes to outSize.
  const void* LoadResource(type_code type, const char* name, size_t* outSize) const;
};

// Adds a resource to the image's table; returns true so it can be used in
// a static initialiser of generated code.
bool register_resource(type_code type, const char* name, const void* data, size_t size);
