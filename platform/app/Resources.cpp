// Resources: blobs compiled into the binary, registered by generated code
// and found by type and name.
#include "app/Resources.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace {

struct Blob {
  const void* data;
  size_t size;
};

std::mutex g_ResourcesMutex;

// The table is built on the first call, so code that registers resources during static
// initialization finds it ready in whatever order the files are initialized. Callers hold
// g_ResourcesMutex.
std::map<std::pair<type_code, std::string>, Blob>& Table() {
  static std::map<std::pair<type_code, std::string>, Blob> table;
  return table;
}

}  // namespace

// Only the pointer is stored, so the data must outlive its use. Registering the same type and name
// again replaces the entry.
bool register_resource(type_code type, const char* name, const void* data, size_t size) {
  if (name == nullptr || (data == nullptr && size != 0)) return false;
  std::lock_guard<std::mutex> guard(g_ResourcesMutex);
  Table()[{type, name}] = Blob{data, size};
  return true;
}

// When nothing is found, *outSize is left unchanged.
const void* BResources::LoadResource(type_code type, const char* name, size_t* outSize) const {
  if (name == nullptr) return nullptr;
  std::lock_guard<std::mutex> guard(g_ResourcesMutex);
  auto found = Table().find({type, name});
  if (found == Table().end()) return nullptr;
  if (outSize != nullptr) *outSize = found->second.size;
  return found->second.data;
}
