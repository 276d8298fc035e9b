// From the text form to archived Models.

#include <strings.h>

#include <initializer_list>

#include "app/AppDefs.h"
#include "app/ModelVersion.h"
#include "app/SettingsFormat.h"
#include "kalvanectl/ModelText.h"
#include "kalvanectl/ModelTextTree.h"

namespace {

// CheckObject refuses a key missing from this table and quotes the table in its message, so a key
// read further down must be listed here too.
const char* const kModelKeys[] = {"Name",           "Version",    "Template", "Trigger",
                                  "Disabled",       "LogFileEnabled", "Subsidiary",
                                  "UserData",       "Fields",     "Children"};
const char* const kFieldKeys[] = {"Name", "Value", "UserData"};

// Used for the names of Models and Fields and for UserData keys, where "Path" and "PATH" clash.
// The fixed keys of the text form are compared exactly instead.
bool SameName(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Turns the tree into archives; the first mistake stops it and is kept
// with its offset.
class ArchiveBuilder {
 public:
  // A lone object gives the same result as an array holding just that object. When a later Model
  // fails, the earlier ones are already in modelFile, so the caller must discard it.
  bool ModelList(const TextNode& root, BMessage* modelFile) {
    if (root.kind == TextNode::kObject) return AddModel(root, modelFile, kModelListFieldName);
    if (root.kind != TextNode::kArray || root.items.empty())
      return Fail(root.offset, "expected a Model (an object) or a list of Models (an array)");
    // Points into the tree, which outlives this call. Only the Models of this list are compared;
    // children are not checked for equal names.
    std::vector<const TextNode*> names;
    for (const TextNode& item : root.items) {
      if (!AddModel(item, modelFile, kModelListFieldName)) return false;
      // AddModel succeeded, so the item has a non-empty string "Name" and Find cannot return null
      // here.
      const TextMember* name = Find(item, "Name");
      for (const TextNode* earlier : names)
        if (SameName(earlier->string, name->value.string))
          return Fail(name->value.offset, "a second Model named \"" + name->value.string + "\"");
      names.push_back(&name->value);
    }
    return true;
  }

  // An offset into the source text, which TextPosition turns into a position. It has a meaning
  // only after ModelList returned false.
  size_t errorOffset = 0;
  std::string error;

 private:
  // Returns false in every case, so a check can record its mistake and leave in one statement.
  // Callers must return at once, or a later mistake would replace this one.
  bool Fail(size_t offset, const std::string& text) {
    errorOffset = offset;
    error = text;
    return false;
  }

  // Gives the first member with exactly this key, or null. Once CheckObject has passed the object,
  // there is no second one.
  static const TextMember* Find(const TextNode& object, const char* key) {
    for (const TextMember& member : object.members)
      if (member.key == key) return &member;
    return nullptr;
  }

  // An object with only these keys, each once.
  template <size_t N>
  bool CheckObject(const TextNode& node, const char* what, const char* const (&allowed)[N]) {
    if (node.kind != TextNode::kObject) return Fail(node.offset, std::string(what) + " must be an object");
    for (size_t index = 0; index < node.members.size(); ++index) {
      const TextMember& member = node.members[index];
      bool known = false;
      for (const char* key : allowed) known = known || member.key == key;
      if (!known) {
        std::string keys;
        for (const char* key : allowed) keys += std::string(keys.empty() ? "" : ", ") + key;
        return Fail(member.keyOffset,
                    "unknown key \"" + member.key + "\" in " + what + " (it may have " + keys + ")");
      }
      // Looking only at earlier members puts the error on the repeated key, not on its first use.
      for (size_t earlier = 0; earlier < index; ++earlier)
        if (node.members[earlier].key == member.key)
          return Fail(member.keyOffset, "a second \"" + member.key + "\" in " + what);
    }
    return true;
  }

  // A missing key is a success that leaves *value as it was, so callers pass in an empty string to
  // get an empty default.
  bool GetString(const TextNode& object, const char* key, std::string* value) {
    const TextMember* member = Find(object, key);
    if (member == nullptr) return true;
    if (member->value.kind != TextNode::kString)
      return Fail(member->value.offset, std::string("\"") + key + "\" must be a string");
    *value = member->value.string;
    return true;
  }

  // A Template is a string, or an array of its lines.
  bool GetTemplate(const TextNode& object, std::string* value) {
    // GetString handles both a missing key and a plain string, and refuses the other kinds.
    const TextMember* member = Find(object, "Template");
    if (member == nullptr || member->value.kind != TextNode::kArray)
      return GetString(object, "Template", value);
    const char* wrong = "\"Template\" must be a string or an array of lines";
    if (member->value.items.empty()) return Fail(member->value.offset, wrong);
    for (const TextNode& line : member->value.items) {
      if (line.kind != TextNode::kString) return Fail(line.offset, wrong);
      // The newline goes between lines, so ["a", "b"] gives a, newline, b with none at the end.
      // The first line is known by its address, because an empty *value would not tell: ["", "b"]
      // must still give a newline before b.
      if (&line != &member->value.items.front()) *value += '\n';
      *value += line.string;
    }
    return true;
  }

  bool AddBool(const TextNode& object, const char* key, BMessage* archive) {
    const TextMember* member = Find(object, key);
    if (member != nullptr && member->value.kind != TextNode::kBool)
      return Fail(member->value.offset, std::string("\"") + key + "\" must be true or false");
    // The flag is written even when the key is missing, as false.
    archive->AddBool(key, member != nullptr && member->value.boolean);
    return true;
  }

  // The required, non-empty "Name".
  bool GetName(const TextNode& object, const char* what, std::string* name) {
    if (!GetString(object, "Name", name)) return false;
    // One test covers a missing and an empty name. The error points at the object, since there may
    // be no "Name" member to point at.
    if (name->empty()) return Fail(object.offset, std::string(what) + " needs a \"Name\"");
    return true;
  }

  // The "class" and "_name" that begin every archive.
  static BMessage NewArchive(const char* className, const std::string& name) {
    BMessage archive(B_ARCHIVED_OBJECT);
    archive.AddString("class", className);
    archive.AddString("_name", name);
    return archive;
  }

  // An empty version means there is none: Fields pass "", and a Model may leave "Version" out.
  // Then "Original Model" is an ordinary key that the text may spell out itself.
  bool AddUserData(const TextNode& object, BMessage* archive, const std::string& version,
                   const std::string& name) {
    const TextMember* userData = Find(object, "UserData");
    if (userData != nullptr) {
      const TextNode& entries = userData->value;
      if (entries.kind != TextNode::kObject)
        return Fail(entries.offset, "\"UserData\" must be an object");
      for (size_t index = 0; index < entries.members.size(); ++index) {
        const TextMember& member = entries.members[index];
        if (member.key.empty()) return Fail(member.keyOffset, "a UserData key can't be empty");
        for (size_t earlier = 0; earlier < index; ++earlier)
          if (SameName(entries.members[earlier].key, member.key))
            return Fail(member.keyOffset, "a second UserData key \"" + member.key + "\"");
        // Without this check, the archive would get two entries for the same key, one from the
        // text and one from the version below.
        if (!version.empty() && SameName(member.key, kOriginalModelKey))
          return Fail(member.keyOffset, "\"Original Model\" is given by \"Version\" already");
        if (!AddUserDataEntry(member, archive)) return false;
      }
    }
    if (version.empty()) return true;
    // The entry has two results, the name first and then the version. A Model "Backup" with
    // "Version" "v2" gets the results "Backup", "v2".
    BMessage entry(B_SIMPLE_DATA);
    entry.AddString("key", kOriginalModelKey);
    entry.AddString("result", name);
    entry.AddString("result", version);
    archive->AddMessage("UserData", &entry);
    return true;
  }

  // Each key becomes a message of its own, with one "result" per string. "x" and ["x"] therefore
  // give the same entry, while an empty array is refused.
  bool AddUserDataEntry(const TextMember& member, BMessage* archive) {
    BMessage entry(B_SIMPLE_DATA);
    entry.AddString("key", member.key);
    const TextNode& value = member.value;
    const char* wrong = "a UserData value must be a string or an array of strings";
    if (value.kind == TextNode::kString) {
      entry.AddString("result", value.string);
    } else if (value.kind == TextNode::kArray && !value.items.empty()) {
      for (const TextNode& item : value.items) {
        if (item.kind != TextNode::kString) return Fail(item.offset, wrong);
        entry.AddString("result", item.string);
      }
    } else {
      return Fail(value.offset, wrong);
    }
    archive->AddMessage("UserData", &entry);
    return true;
  }

  bool AddField(const TextNode& node, BMessage* archive) {
    std::string name, value;
    if (!CheckObject(node, "a Field", kFieldKeys) || !GetName(node, "a Field", &name) ||
        !GetString(node, "Value", &value))
      return false;
    BMessage field = NewArchive("Field", name);
    // Runs before "Value" is added because the order of the calls is the order of the archive's
    // fields.
    if (!AddUserData(node, &field, "", name)) return false;
    field.AddString("Value", value);
    archive->AddMessage("FieldList", &field);
    return true;
  }

  // The array under key, each item added by addItem.
  template <typename AddItem>
  bool AddEach(const TextNode& object, const char* key, AddItem addItem) {
    // A missing key and an empty array both add nothing and succeed.
    const TextMember* member = Find(object, key);
    if (member == nullptr) return true;
    if (member->value.kind != TextNode::kArray)
      return Fail(member->value.offset, std::string("\"") + key + "\" must be an array");
    for (const TextNode& item : member->value.items)
      if (!addItem(item)) return false;
    return true;
  }

  bool AddFields(const TextNode& object, BMessage* archive) {
    std::vector<std::string> names;
    return AddEach(object, "Fields", [&](const TextNode& item) {
      // Must come before the lookups of "Name" below: it proves that the item is an object with
      // that member, so their results need no null check.
      if (!AddField(item, archive)) return false;
      std::string name = Find(item, "Name")->value.string;
      for (const std::string& earlier : names)
        if (SameName(earlier, name))
          return Fail(Find(item, "Name")->value.offset, "a second Field named \"" + name + "\"");
      names.push_back(name);
      return true;
    });
  }

  // Calls itself for "Children", so a child obeys the same rules as a Model at the top and may
  // have a "Version" and children too. Only listName differs: "ModelList" at the top, "ChildList"
  // below.
  bool AddModel(const TextNode& node, BMessage* parent, const char* listName) {
    std::string name, version, templateText, trigger;
    if (!CheckObject(node, "a Model", kModelKeys) || !GetName(node, "a Model", &name) ||
        !GetString(node, "Version", &version) || !GetTemplate(node, &templateText) ||
        !GetString(node, "Trigger", &trigger))
      return false;
    BMessage archive = NewArchive("Command", name);
    if (!AddUserData(node, &archive, version, name)) return false;
    for (const char* flag : {"Disabled", "LogFileEnabled", "Subsidiary"})
      if (!AddBool(node, flag, &archive)) return false;
    archive.AddString("Template", templateText);
    archive.AddString("Trigger", trigger);
    if (!AddFields(node, &archive)) return false;
    if (!AddEach(node, "Children",
                 [&](const TextNode& item) { return AddModel(item, &archive, "ChildList"); }))
      return false;
    // Comes last so that the parent gets an archive already holding its Fields and its whole
    // subtree. A Model that fails is never added.
    parent->AddMessage(listName, &archive);
    return true;
  }
};

}  // namespace

status_t ModelFileFromText(const std::string& text, BMessage* modelFile, std::string* error) {
  modelFile->MakeEmpty();
  TextNode root;
  size_t offset = 0;
  std::string reason;
  ArchiveBuilder builder;
  // The Models collect here and reach *modelFile only on success. If the third of three fails, the
  // two already added are dropped with this message.
  BMessage built(kSettingsWhatCode);
  if (!ParseTextTree(text, &root, &offset, &reason)) {
    *error = TextPosition(text, offset) + ": " + reason;
    return B_BAD_DATA;
  }
  // The parser reports faults in the syntax with its own offset; the builder reports faults in the
  // content with errorOffset. Both get the same form of error line.
  if (!builder.ModelList(root, &built)) {
    *error = TextPosition(text, builder.errorOffset) + ": " + builder.error;
    return B_BAD_DATA;
  }
  *modelFile = built;
  return B_OK;
}
