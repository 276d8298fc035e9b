/*
 * Turns the browser's JSON into a scripting message, and a reply back into JSON. request_from_json
 * checks the verb, then the specifiers, then the fields, adding to the message as it goes and
 * stopping at the first fault. After a failure the message may therefore be half filled and must
 * not be sent.
 */
#include "RequestJson.h"

#include <limits>

#include "app/MessageJson.h"

using nlohmann::json;

namespace {

const struct {
  const char* verb;
  uint32 what;
} kVerbs[] = {
    {"get", B_GET_PROPERTY},       {"set", B_SET_PROPERTY},
    {"count", B_COUNT_PROPERTIES}, {"create", B_CREATE_PROPERTY},
    {"delete", B_DELETE_PROPERTY}, {"execute", B_EXECUTE_PROPERTY},
    {"getsuites", B_GET_SUPPORTED_SUITES},
};

// The match is exact, so "Get" is refused. Without a match, what keeps its old value.
bool WhatOf(const json& verb, uint32* what) {
  if (!verb.is_string()) return false;
  for (const auto& entry : kVerbs)
    if (verb.get<std::string>() == entry.verb) {
      *what = entry.what;
      return true;
    }
  return false;
}

bool IsInt32(const json& value) {
  // A float is refused even when whole, such as 1.0. The range is tested on 64 bits because
  // reading 4294967296 straight into an int32 would give 0 and let it pass.
  if (!value.is_number_integer()) return false;
  const auto number = value.get<int64_t>();
  return number >= std::numeric_limits<int32>::min() && number <= std::numeric_limits<int32>::max();
}

status_t AddSpecifier(const json& specifier, BMessage* request, std::string* error) {
  if (!specifier.is_object() || !specifier.contains("property") ||
      !specifier["property"].is_string()) {
    *error = "each specifier needs a \"property\" string";
    return B_BAD_VALUE;
  }
  const std::string property = specifier["property"].get<std::string>();
  // The name goes first: when a specifier has both a name and an index, the index is neither used
  // nor checked.
  if (specifier.contains("name")) {
    if (!specifier["name"].is_string()) {
      *error = "the \"name\" of a specifier must be a string";
      return B_BAD_VALUE;
    }
    return request->AddSpecifier(property.c_str(), specifier["name"].get<std::string>().c_str());
  }
  if (specifier.contains("index")) {
    // The type test must come first, since reading a string as a number would throw.
    if (!IsInt32(specifier["index"]) || specifier["index"].get<int64_t>() < 0) {
      *error = "the \"index\" of a specifier must be a number from 0";
      return B_BAD_VALUE;
    }
    return request->AddSpecifier(property.c_str(), specifier["index"].get<int32>());
  }
  return request->AddSpecifier(property.c_str());
}

// The JSON type decides the field's type: 5 becomes an int32, "5" stays a string. Null, floats,
// objects and nested lists end in B_BAD_VALUE.
status_t AddValue(const std::string& name, const json& value, BMessage* request) {
  if (value.is_string()) return request->AddString(name.c_str(), value.get<std::string>());
  if (value.is_boolean()) return request->AddBool(name.c_str(), value.get<bool>());
  if (IsInt32(value)) return request->AddInt32(name.c_str(), value.get<int32>());
  return B_BAD_VALUE;
}

status_t AddField(const std::string& name, const json& value, BMessage* request,
                  std::string* error) {
  // A single value is treated as a list of one. Each item is added under the same name, so a list
  // becomes several values of one field, and an empty list adds nothing yet succeeds.
  const json items = value.is_array() ? value : json::array({value});
  for (const json& item : items) {
    if (AddValue(name, item, request) != B_OK) {
      *error = "the field \"" + name + "\" must hold strings, booleans or 32-bit integers";
      return B_BAD_VALUE;
    }
  }
  return B_OK;
}

}  // namespace

status_t request_from_json(const json& json, BMessage* request, std::string* error) {
  // contains is asked before the key is read, because reading a missing key of a const object is
  // undefined in this JSON library.
  if (!json.is_object() || !json.contains("what") || !WhatOf(json["what"], &request->what)) {
    *error = "a request needs a \"what\": get, set, count, create, delete, execute or getsuites";
    return B_BAD_VALUE;
  }
  if (json.contains("specifiers")) {
    if (!json["specifiers"].is_array()) {
      *error = "\"specifiers\" must be a list";
      return B_BAD_VALUE;
    }
    for (const auto& specifier : json["specifiers"])
      if (AddSpecifier(specifier, request, error) != B_OK) return B_BAD_VALUE;
  }
  if (json.contains("fields")) {
    if (!json["fields"].is_object()) {
      *error = "\"fields\" must be an object";
      return B_BAD_VALUE;
    }
    for (const auto& [name, value] : json["fields"].items())
      if (AddField(name, value, request, error) != B_OK) return B_BAD_VALUE;
  }
  return B_OK;
}

// Text that did not parse would give a discarded value here, not an exception.
json reply_to_json(const BMessage& reply) {
  // The converter's text is well-formed JSON by construction.
  return json::parse(message_to_json(reply), nullptr, false);
}
