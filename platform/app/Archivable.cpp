// Archiving: the class name an object writes, and the registry of class
// factories that turns archives back into objects.
#include "app/Archivable.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <typeindex>
#include <typeinfo>

namespace {

// Registered at start-up; read by every thread that rebuilds objects.
std::shared_mutex g_FactoriesMutex;

std::map<std::string, instantiation_func>& Factories() {
  static std::map<std::string, instantiation_func> factories;
  return factories;
}

// The readable name of a class, worked out once per class: archiving a
// large library asks for it for every object.
const std::string& DemangledName(const std::type_info& type) {
  static std::mutex namesMutex;
  static std::map<std::type_index, std::string> names;
  std::lock_guard<std::mutex> guard(namesMutex);
  auto found = names.find(type);
  if (found != names.end()) return found->second;
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string result = (status == 0 && name != nullptr) ? name : type.name();
  std::free(name);
  return names.emplace(type, std::move(result)).first->second;
}

// The same, remembering the classes this thread asked for last without
// taking the lock: an archive alternates between a few classes. A name,
// once made, never moves.
const std::string& RecentDemangledName(const std::type_info& type) {
  constexpr size_t kRemembered = 4;
  thread_local const std::type_info* recentTypes[kRemembered] = {};
  thread_local const std::string* recentNames[kRemembered] = {};
  thread_local size_t next = 0;
  for (size_t i = 0; i < kRemembered; i++)
    if (recentTypes[i] == &type) return *recentNames[i];
  const std::string& name = DemangledName(type);
  recentTypes[next] = &type;
  recentNames[next] = &name;
  next = (next + 1) % kRemembered;
  return name;
}

}  // namespace

BArchivable::BArchivable(BMessage*) {}

const std::string& ArchivedClassName(const BArchivable& object) {
  return RecentDemangledName(typeid(object));
}

status_t BArchivable::Archive(BMessage* into, bool) const {
  if (into == nullptr) return B_BAD_VALUE;
  return into->AddString("class", ArchivedClassName(*this).c_str());
}

bool register_instantiation_func(const char* className, instantiation_func func) {
  if (className == nullptr || func == nullptr) return false;
  std::unique_lock guard(g_FactoriesMutex);
  Factories()[className] = func;
  return true;
}

BArchivable* instantiate_object(BMessage* archive) {
  if (archive == nullptr) return nullptr;
  type_code type = 0;
  int32 count = 0;
  if (archive->GetInfo("class", &type, &count) != B_OK || type != B_STRING_TYPE) return nullptr;
  // The most derived class comes last.
  for (int32 i = count - 1; i >= 0; --i) {
    const char* name = nullptr;
    if (archive->FindString("class", i, &name) != B_OK) continue;
    instantiation_func func = nullptr;
    {
      std::shared_lock guard(g_FactoriesMutex);
      auto found = Factories().find(name);
      if (found != Factories().end()) func = found->second;
    }
    if (func != nullptr) return func(archive);
  }
  return nullptr;
}

bool validate_instantiation(BMessage* archive, const char* className) {
  if (archive == nullptr || className == nullptr) return false;
  const char* name = nullptr;
  for (int32 i = 0; archive->FindString("class", i, &name) == B_OK; ++i)
    if (std::string(name) == className) return true;
  return false;
}
