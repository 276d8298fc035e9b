/*
 * Gives a command line word its type and adds it to the request. ParseValue tries the readings in
 * a fixed order and the first that fits wins: bare number, bare true or false, typed prefix,
 * string. The split at "=" comes after the first two, so those look at the whole word. AddTyped
 * reports separately whether it recognised a prefix and whether adding the field worked; its file
 * branch goes through AddRef, which sets the error text.
 */
#include "Values.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "storage/Path.h"

namespace {

// Tests characters, not syntax: "-" counts only in first place, so "-5" passes and "3-4" does not.
bool IsNumber(const std::string& word) {
  for (size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    if (!((c >= '0' && c <= '9') || c == '.' || (i == 0 && c == '-'))) return false;
  }
  return true;
}

// atol's reading, but with a defined result for numbers out of range.
int64 Integer(const char* text) { return std::strtoll(text, nullptr, 10); }

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  return strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

// The numbers in text, separated by commas, each read by convert:
// "1,2,3" gives {1, 2, 3}. Missing numbers are 0.
template <typename Number>
std::vector<Number> CommaNumbers(const char* text, size_t wanted, Number (*convert)(const char*)) {
  std::vector<Number> numbers(wanted, 0);
  // convert stops at the comma by itself, and strchr then finds the next number. "255,128" with
  // four wanted gives {255, 128, 0, 0}: the loop ends when no comma is left.
  for (size_t i = 0; i < wanted && text != nullptr; ++i) {
    numbers[i] = convert(text);
    text = std::strchr(text, ',');
    if (text != nullptr) ++text;
  }
  return numbers;
}

// The platform's entry_ref: the device and folder node of the entry's
// parent, and the entry's name.
status_t AddRef(BMessage* request, const char* name, const std::string& path, std::string* error) {
  std::string full;
  if (CanonicalPath(path, &full) != B_OK) {
    *error = "File not found!";
    return B_ENTRY_NOT_FOUND;
  }
  // The root has no name within a parent folder, so it is entered as ".".
  std::string leaf = full == "/" ? "." : LeafName(full);
  struct stat info;
  if (stat(ParentPath(full).c_str(), &info) != 0) {
    *error = "File not found!";
    return B_ENTRY_NOT_FOUND;
  }
  // Packed by hand: four bytes of device, eight of node, each with the low byte first, then the
  // name and a closing null. A one-letter name gives 4 + 8 + 1 + 1 = 14 bytes.
  std::string ref(12, '\0');
  uint32 device = static_cast<uint32>(info.st_dev);
  uint64 node = static_cast<uint64>(info.st_ino);
  for (int i = 0; i < 4; ++i) ref[i] = static_cast<char>(device >> (8 * i));
  for (int i = 0; i < 8; ++i) ref[4 + i] = static_cast<char>(node >> (8 * i));
  ref += leaf;
  ref.push_back('\0');
  // The same reference goes into the request twice, under "refs" and under the field's own name.
  request->AddData("refs", B_REF_TYPE, ref.data(), static_cast<ssize_t>(ref.size()), false);
  return request->AddData(name, B_REF_TYPE, ref.data(), static_cast<ssize_t>(ref.size()), false);
}

// A typed value such as int32(5); false when the text has no typed prefix
// followed by a bracket.
bool AddTyped(BMessage* request, const char* name, const std::string& text, status_t* status,
              std::string* error) {
  static const char* const kPrefixes[] = {"int8",  "int16",  "int32", "int64",     "bool", "float",
                                          "double", "BPoint", "BRect", "rgb_color", "file"};
  const char* prefix = nullptr;
  for (const char* candidate : kPrefixes) {
    size_t length = std::strlen(candidate);
    // The length test comes before the bracket test, so a bare "int32" is not taken for a typed
    // value.
    if (StartsWithNoCase(text, candidate) && text.size() > length &&
        (text[length] == '(' || text[length] == '[')) {
      prefix = candidate;
      break;
    }
  }
  if (prefix == nullptr) return false;
  // Skips the prefix and the opening bracket. The closing one stays, because the number readers
  // stop at it.
  std::string inside = text.substr(std::strlen(prefix) + 1);
  const char* numbers = inside.c_str();
  // Takes the spelling from the table, not from the text, so that "INT32(5)" matches the
  // comparisons below.
  std::string kind = prefix;
  if (kind == "int8") {
    *status = request->AddInt8(name, static_cast<int8>(Integer(numbers)));
  } else if (kind == "int16") {
    *status = request->AddInt16(name, static_cast<int16>(Integer(numbers)));
  } else if (kind == "int32") {
    *status = request->AddInt32(name, static_cast<int32>(Integer(numbers)));
  } else if (kind == "int64") {
    *status = request->AddInt64(name, Integer(numbers));
  } else if (kind == "bool") {
    // The words are tried before the number: bool(2) is true, while bool(0) and a word that is no
    // number, such as bool(maybe), are false.
    bool value = strncasecmp(numbers, "true", 4) == 0 ||
                 (strncasecmp(numbers, "false", 5) != 0 && Integer(numbers) != 0);
    *status = request->AddBool(name, value);
  } else if (kind == "float") {
    *status = request->AddFloat(name, static_cast<float>(std::atof(numbers)));
  } else if (kind == "double") {
    *status = request->AddDouble(name, std::atof(numbers));
  } else if (kind == "BPoint") {
    // A comma is preferred and a space accepted, so (3,4) and (3 4) give the same point; with one
    // number the second is 0.
    const char* second = std::strchr(numbers, ',');
    if (second == nullptr) second = std::strchr(numbers, ' ');
    float point[2] = {static_cast<float>(std::atof(numbers)),
                      second != nullptr ? static_cast<float>(std::atof(second + 1)) : 0.0f};
    *status = request->AddData(name, B_POINT_TYPE, point, sizeof point);
  } else if (kind == "BRect") {
    std::vector<double> sides = CommaNumbers(numbers, 4, std::atof);
    float rect[4];
    for (int i = 0; i < 4; ++i) rect[i] = static_cast<float>(sides[i]);
    *status = request->AddData(name, B_RECT_TYPE, rect, sizeof rect);
  } else if (kind == "rgb_color") {
    std::vector<int64> components = CommaNumbers(numbers, 4, Integer);
    uint8 color[4];
    for (int i = 0; i < 4; ++i) color[i] = static_cast<uint8>(components[i]);
    *status = request->AddData(name, B_RGB_COLOR_TYPE, color, sizeof color);
  } else {  // file(PATH): one closing bracket is dropped
    std::string path = inside;
    // Only the last character can go, so file(a(1).txt) gives the path "a(1).txt".
    if (!path.empty() && (path.back() == ')' || path.back() == ']')) path.pop_back();
    *status = AddRef(request, name, path, error);
  }
  // True says that the prefix was recognised, even if adding the field failed; status holds that
  // result.
  return true;
}

}  // namespace

status_t ParseValue(const std::string& word, bool splitName, BMessage* request,
                    std::string* error) {
  if (IsNumber(word)) {
    if (word.find('.') != std::string::npos)
      return request->AddFloat("data", static_cast<float>(std::atof(word.c_str())));
    return request->AddInt32("data", static_cast<int32>(Integer(word.c_str())));
  }
  if (strcasecmp(word.c_str(), "true") == 0 || strcasecmp(word.c_str(), "false") == 0)
    return request->AddBool("data", strcasecmp(word.c_str(), "true") == 0);

  std::string name = "data";
  std::string value = word;
  // The search starts at 1 so that a field name is never empty: "=x" stays whole. "a=b=c" splits
  // at the first such "=" into "a" and "b=c".
  size_t equals = word.find('=', 1);
  if (splitName && equals != std::string::npos) {
    name = word.substr(0, equals);
    value = word.substr(equals + 1);
  }
  status_t status = B_OK;
  // A bare number after "=" is not converted: "size=5" adds the string "5", and "size=int32(5)" a
  // number.
  if (AddTyped(request, name.c_str(), value, &status, error)) return status;
  if (!value.empty() && value[0] == '"') {
    value.erase(0, 1);
    // The second empty check matters for a word that is a lone quote, where back() would have
    // nothing to read.
    if (!value.empty() && value.back() == '"') value.pop_back();
  }
  return request->AddString(name.c_str(), value);
}
