// Scripting requests as the browser writes them:
//   {"what": "set",
//    "specifiers": [{"property": "Value"}, {"property": "Field", "name": "URL"},
//                   {"property": "Command", "index": 0}],
//    "fields": {"data": "http://example.com/"}}
// The specifiers are in reading order, as in "set Value of Field URL of
// Command 0". A field's value is a string, a bool, an integer (int32) or a
// list of one of those.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "app/Message.h"

// On failure error says what is wrong with the request.
status_t request_from_json(const nlohmann::json& json, BMessage* request, std::string* error);

// The reply as JSON (see message_to_json).
nlohmann::json reply_to_json(const BMessage& reply);
