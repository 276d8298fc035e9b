// Archiving: objects that turn into messages and back, through a registry
// of class factories keyed by the archive's "class" field.
#pragma once

#include <string>

#include "app/Message.h"

class BArchivable {
 public:
  BArchivable() = default;
  explicit BArchivable(BMessage* archive);
  virtual ~BArchivable() = default;
  // Adds "class" with the object's class name.
  virtual status_t Archive(BMessage* into, bool deep = true) const;
};

// The class name an archive of object holds under "class".
const std::string& ArchivedClassName(const BArchivable& object);

typedef BArchivable* (*instantiation_func)(BMessage* archive);

// Registers the factory for a class name; returns true so it can be used in
// a static initialiser.
bool register_instantiation_func(const char* className, instantiation_func func);

// Builds an object from an archive by its "class" field (the last value
// names the most derived class), or returns null.
BArchivable* instantiate_object(BMessage* archive);

// True when the archive's "class" field names className.
bool validate_instantiation(BMessage* archive, const char* className);
