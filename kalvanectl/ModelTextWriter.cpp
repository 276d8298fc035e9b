// From archived Models to the text form.

#include <nlohmann/json.hpp>

#include "app/ModelVersion.h"
#include "app/SettingsFormat.h"
#include "kalvanectl/ModelText.h"
#include "support/TypeConstants.h"

namespace {

using Json = nlohmann::ordered_json;

// Every string of a message's field; false when the field holds other types.
bool Strings(const BMessage& message, const char* name, Json* strings) {
  // A message field has a single type, so checking it once covers all its values. A missing field
  // also gives false.
  type_code type = 0;
  int32 count = 0;
  if (message.GetInfo(name, &type, &count) != B_OK || type != B_STRING_TYPE) return false;
  *strings = Json::array();
  const char* value = nullptr;
  for (int32 index = 0; index < count && message.FindString(name, index, &value) == B_OK; ++index)
    strings->push_back(value);
  return true;
}

// The "UserData" entries as an object, and the version when the last one
// is the Model's own "Original Model" entry. False when a value is not text.
bool UserDataObject(const BMessage& archive, const std::string& name, Json* object,
                    std::string* version) {
  *object = Json::object();
  BMessage entry;
  // Collected in a list first, because whether an entry is the Model's own depends on its being
  // the last one.
  std::vector<std::pair<std::string, Json>> entries;
  for (int32 index = 0; archive.FindMessage("UserData", index, &entry) == B_OK; ++index) {
    Json strings;
    if (!Strings(entry, "result", &strings)) return false;
    entries.emplace_back(entry.GetString("key", ""), strings);
  }
  // For a Model named "Backup", a last entry holding "Backup" and "3" becomes version "3" and
  // leaves the list. Under the same key anywhere else, or with another name in it, the entry stays
  // ordinary UserData.
  if (!entries.empty() && entries.back().first == kOriginalModelKey &&
      entries.back().second.size() == 2 && entries.back().second[0] == name) {
    *version = entries.back().second[1];
    entries.pop_back();
  }
  // One value is shown as a plain string and several as an array. When a key occurs twice the
  // later entry replaces the earlier one; the comparison in TextFromModelFile is what notices the
  // loss.
  for (auto& [key, strings] : entries)
    (*object)[key] = strings.size() == 1 ? strings[0] : strings;
  return true;
}

bool FieldObject(const BMessage& archive, Json* field) {
  std::string name = archive.GetString("_name", "");
  Json userData;
  std::string unused;
  (*field)["Name"] = name;
  (*field)["Value"] = archive.GetString("Value", "");
  // Fields have no Version in the text, so one found here is dropped.
  if (!UserDataObject(archive, "", &userData, &unused)) return false;
  if (!userData.empty()) (*field)["UserData"] = userData;
  return true;
}

// A Template of several lines is shown as an array of them.
Json TemplateText(const std::string& text) {
  if (text.find('\n') == std::string::npos) return text;
  Json lines = Json::array();
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  // What follows the last line break is kept even when it is empty: "a\nb\n" gives "a", "b" and
  // "", and joining these with line breaks gives the same text back.
  lines.push_back(text.substr(start));
  return lines;
}

// The Model's object. Whatever it cannot hold is found afterwards, when
// the text is built again and compared.
bool ModelObject(const BMessage& archive, Json* model) {
  std::string name = archive.GetString("_name", "");
  Json userData;
  std::string version;
  if (!UserDataObject(archive, name, &userData, &version)) return false;
  (*model)["Name"] = name;
  if (!version.empty()) (*model)["Version"] = version;
  (*model)["Template"] = TemplateText(archive.GetString("Template", ""));
  (*model)["Trigger"] = archive.GetString("Trigger", "");
  // Only flags that are set are written. A missing flag and one stored as false look the same in
  // the text.
  for (const char* flag : {"Disabled", "LogFileEnabled", "Subsidiary"})
    if (archive.GetBool(flag, false)) (*model)[flag] = true;
  if (!userData.empty()) (*model)["UserData"] = userData;

  BMessage part;
  for (int32 index = 0; archive.FindMessage("FieldList", index, &part) == B_OK; ++index) {
    Json field;
    // push_back turns the absent "Fields" into an array on first use, so a Model without Fields
    // gets no such key; "Children" works the same way.
    if (!FieldObject(part, &field)) return false;
    (*model)["Fields"].push_back(field);
  }
  for (int32 index = 0; archive.FindMessage("ChildList", index, &part) == B_OK; ++index) {
    Json child;
    if (!ModelObject(part, &child)) return false;
    (*model)["Children"].push_back(child);
  }
  return true;
}

std::string Flattened(const BMessage& message) {
  std::string bytes;
  message.Flatten(&bytes);
  return bytes;
}

}  // namespace

// Writes the text, builds it again and compares before handing anything out, so text is set only
// on B_OK. A failure inside a child is reported under the name of the outermost Model.
status_t TextFromModelFile(const BMessage& modelFile, std::string* text, std::string* error) {
  Json models = Json::array();
  BMessage archive;
  for (int32 index = 0; modelFile.FindMessage(kModelListFieldName, index, &archive) == B_OK;
       ++index) {
    Json model;
    if (!ModelObject(archive, &model)) {
      *error = std::string("the Model \"") + archive.GetString("_name", "") +
               "\" has UserData that is not text, which the text form cannot hold";
      return B_BAD_DATA;
    }
    models.push_back(model);
  }
  if (models.empty()) {
    *error = "no Models in it";
    return B_NAME_NOT_FOUND;
  }
  // A single Model stands as a bare object, several as an array of objects.
  Json& shown = models.size() == 1 ? models[0] : models;
  // Bytes that are not valid UTF-8 are replaced here instead of making dump throw. The text then
  // differs from the archive, and the comparison below refuses it.
  std::string written = shown.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";

  // The text must build the very archives it came from.
  BMessage rebuilt;
  std::string unused;
  if (ModelFileFromText(written, &rebuilt, &unused) != B_OK) {
    *error = "its Models can't be written as text: " + unused;
    return B_BAD_DATA;
  }
  BMessage again;
  for (int32 index = 0; modelFile.FindMessage(kModelListFieldName, index, &archive) == B_OK;
       ++index) {
    // Comparing the flattened bytes also catches fields that ModelObject never looks at.
    if (rebuilt.FindMessage(kModelListFieldName, index, &again) != B_OK ||
        Flattened(again) != Flattened(archive)) {
      *error = std::string("the Model \"") + archive.GetString("_name", "") +
               "\" holds more than the text form can give back";
      return B_BAD_DATA;
    }
  }
  *text = written;
  return B_OK;
}

// Wrapping the archive as a Model file with one entry gives it the same writing and checking as a
// file.
status_t TextFromArchive(const BMessage& archive, std::string* text, std::string* error) {
  BMessage modelFile(kSettingsWhatCode);
  modelFile.AddMessage(kModelListFieldName, &archive);
  return TextFromModelFile(modelFile, text, error);
}
