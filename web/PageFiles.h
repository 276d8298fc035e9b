// The browser pages, compiled in from web/pages/.
#pragma once

#include <cstddef>
#include <string>

struct PageFile {
  const char* name;
  const char* contentType;
  const unsigned char* data;
  size_t size;
};

// The file of that name (such as "app.js"), or null.
const PageFile* find_page_file(const std::string& name);
