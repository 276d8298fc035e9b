#include "kalvanectl/ModelTextTree.h"

#include <iterator>
#include <nlohmann/json.hpp>

namespace {

// Reads the text one byte at a time for the JSON parser and counts how far
// it has read, which tells the handler where the parser is.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator(const char* at, size_t* consumed) : m_at(at), m_consumed(consumed) {}
  reference operator*() const { return *m_at; }
  CountingIterator& operator++() {
    ++m_at;
    ++*m_consumed;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const CountingIterator& other) const { return m_at == other.m_at; }
  bool operator!=(const CountingIterator& other) const { return m_at != other.m_at; }

 private:
  const char* m_at;
  size_t* m_consumed;
};

// Builds the tree from the parser's events. A value starts at the first
// byte after the previous event that is not white space or a separator.
class TreeBuilder : public nlohmann::json::json_sax_t {
 public:
  TreeBuilder(const std::string& text, const size_t* consumed, TextNode* root)
      : m_text(text), m_consumed(consumed), m_root(root) {}

  bool null() override { return AddOther(); }
  bool boolean(bool value) override {
    Add(TextNode::kBool).boolean = value;
    return Done();
  }
  bool number_integer(number_integer_t) override { return AddOther(); }
  bool number_unsigned(number_unsigned_t) override { return AddOther(); }
  bool number_float(number_float_t, const string_t&) override { return AddOther(); }
  bool string(string_t& value) override {
    Add(TextNode::kString).string = value;
    return Done();
  }
  bool binary(binary_t&) override { return AddOther(); }
  bool start_object(std::size_t) override {
    m_open.push_back(&Add(TextNode::kObject));
    return Done();
  }
  bool key(string_t& value) override {
    m_open.back()->members.push_back({value, TokenStart(), {}});
    return Done();
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override {
    m_open.push_back(&Add(TextNode::kArray));
    return Done();
  }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::json::exception& exception) override {
    m_errorOffset = position > 0 ? position - 1 : 0;
    m_error = exception.what();
    // The library's text names its own position; keep what follows it.
    size_t column = m_error.find(", column ");
    size_t reason = column == std::string::npos ? column : m_error.find(": ", column);
    if (reason != std::string::npos) m_error = m_error.substr(reason + 2);
    m_error = m_error.substr(0, m_error.find("; last read:"));
    return false;
  }

  size_t ErrorOffset() const { return m_errorOffset; }
  const std::string& Error() const { return m_error; }

 private:
  size_t TokenStart() const {
    size_t at = m_lastEnd;
    while (at < m_text.size() && std::string_view(" \t\r\n,:").find(m_text[at]) != std::string::npos)
      ++at;
    return at;
  }

  // Places a new value where the open container (or the root) wants it.
  TextNode& Add(TextNode::Kind kind) {
    TextNode node;
    node.kind = kind;
    node.offset = TokenStart();
    m_lastEnd = *m_consumed;
    if (m_open.empty()) return *m_root = node;
    TextNode* parent = m_open.back();
    if (parent->kind == TextNode::kArray) return parent->items.emplace_back(node);
    return parent->members.back().value = node;
  }
  // Numbers and nulls have no place in a Model; they are kept for the
  // message that says so.
  bool AddOther() {
    Add(TextNode::kOther);
    return Done();
  }
  bool Close() {
    m_open.pop_back();
    return Done();
  }
  bool Done() {
    m_lastEnd = *m_consumed;
    return true;
  }

  const std::string& m_text;
  const size_t* m_consumed;
  TextNode* m_root;
  std::vector<TextNode*> m_open;
  size_t m_lastEnd = 0;
  size_t m_errorOffset = 0;
  std::string m_error;
};

}  // namespace

bool ParseTextTree(const std::string& text, TextNode* root, size_t* errorOffset,
                   std::string* error) {
  size_t consumed = 0;
  CountingIterator first(text.data(), &consumed);
  CountingIterator last(text.data() + text.size(), &consumed);
  TreeBuilder builder(text, &consumed, root);
  if (nlohmann::json::sax_parse(first, last, &builder)) return true;
  *errorOffset = builder.ErrorOffset();
  *error = builder.Error();
  return false;
}

std::string TextPosition(const std::string& text, size_t offset) {
  size_t line = 1, column = 1;
  for (size_t at = 0; at < offset && at < text.size(); ++at) {
    if (text[at] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return std::to_string(line) + ":" + std::to_string(column);
}
