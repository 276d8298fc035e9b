// The JSON of a Model text read into a small tree that remembers where
// each value and key starts, so that a mistake found after parsing can
// still be shown with its line and column.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct TextMember;

struct TextNode {
  enum Kind { kObject, kArray, kString, kBool, kOther };
  Kind kind = kOther;
  size_t offset = 0;  // of the value's first byte in the text
  std::string string;
  bool boolean = false;
  std::vector<TextMember> members;  // an object's, in the order written
  std::vector<TextNode> items;      // an array's
};

struct TextMember {
  std::string key;
  size_t keyOffset = 0;
  TextNode value;
};

// Parses the text. On a syntax error returns false with errorOffset and
// error set (error without the position).
bool ParseTextTree(const std::string& text, TextNode* root, size_t* errorOffset,
                   std::string* error);

// "LINE:COLUMN" of a byte offset, both counted from 1.
std::string TextPosition(const std::string& text, size_t offset);
