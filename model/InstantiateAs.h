// Rebuilding an object of a known class from its archive.
#pragma once

#include "app/Archivable.h"
#include "app/Message.h"

// The object ArchivePntr rebuilds into, when it is a T; null otherwise, the
// object of another class having been destroyed.
template <class T>
T* InstantiateAs(BMessage* ArchivePntr) {
  BArchivable* ObjectPntr = instantiate_object(ArchivePntr);
  T* TypedPntr = dynamic_cast<T*>(ObjectPntr);
  if (TypedPntr == nullptr) delete ObjectPntr;
  return TypedPntr;
}
