// One request to kalvane-web and the answer to it, free of the HTTP
// library's types.
#pragma once

#include <map>
#include <string>

struct HttpRequest {
  std::string method;
  std::string path;
  std::map<std::string, std::string> query;
  std::string body;

  std::string Query(const std::string& key) const {
    auto found = query.find(key);
    return found == query.end() ? "" : found->second;
  }
};

struct HttpAnswer {
  unsigned status = 200;
  std::string contentType = "application/json";
  std::string body;
};
