// Rebuilding from an archive's bytes in two steps: the whole family is
// first read from the bytes into plans, which takes nothing from the
// serial counter or the handler tokens, so that an archive this reading is
// unsure of can still go the message way untouched; then the objects are
// made from the plans in the order the archive constructors make them.

#include "model/ArchiveBytesRebuild.h"

#include <cstring>
#include <vector>

#include "app/MessageFieldSpans.h"
#include "model/Command.h"

namespace {

// Families nested deeper than this are left to the message way, which
// has its own rule for the deepest.
constexpr int kDeepestPlanned = 16;

enum class ArchivedClass { kNone, kCommand, kField };

// An object as its archive gives it. Strings point into the bytes.
struct Plan {
  ArchivedClass Class = ArchivedClass::kNone;
  const char* Name = "";
  UserDataStore UserData;
  const char* Value = "";  // a Field's
  // A Command's.
  bool Disabled = false;
  bool LogFileEnabled = false;
  bool Subsidiary = false;
  const char* Template = "";
  const char* Trigger = "";
  std::vector<Plan> Fields;
  std::vector<Plan> Children;
};

// The first item of a string field, as finding the string gives it.
const char* StringOf(const FlattenedFieldView& Field, const char* Default) {
  if (!Field.Exists() || Field.Type() != B_STRING_TYPE) return Default;
  return Field.FirstItem().data();  // the item ends with its NUL
}

bool BoolOf(const FlattenedFieldView& Field) {
  if (!Field.Exists() || Field.Type() != B_BOOL_TYPE) return false;
  const std::string_view Item = Field.FirstItem();
  return Item.size() == 1 && Item[0] != 0;
}

// The class instantiating the archive picks: the last class named that has
// a factory. Only when that is plainly a Command or a Field is it sure.
bool ClassOf(const FlattenedMessageView& View, ArchivedClass* ClassPntr) {
  *ClassPntr = ArchivedClass::kNone;
  const FlattenedFieldView ClassField = View.Find("class");
  if (!ClassField.Exists() || ClassField.Type() != B_STRING_TYPE) return true;
  const char* Last = nullptr;
  ClassField.ForEachItem([&](std::string_view Item) {
    Last = Item.data();
    return true;
  });
  if (strcmp(Last, "Command") == 0)
    *ClassPntr = ArchivedClass::kCommand;
  else if (strcmp(Last, "Field") == 0)
    *ClassPntr = ArchivedClass::kField;
  else
    return false;
  return true;
}

bool PlanObject(std::string_view Bytes, int Depth, Plan* PlanPntr);

// The objects of a list of archives, as a Command's archive holds them.
bool PlanList(const FlattenedFieldView& List, int Depth, std::vector<Plan>* PlansPntr) {
  if (!List.Exists() || List.Type() != B_MESSAGE_TYPE) return true;
  PlansPntr->resize(List.Count());
  uint32 Index = 0;
  bool Sure = true;
  List.ForEachItem([&](std::string_view Item) {
    Sure = PlanObject(Item, Depth, &(*PlansPntr)[Index++]);
    return Sure;
  });
  return Sure;
}

// The fields of messages that a plan of the class reads item by item.
bool OnlyPlannedMessages(const FlattenedMessageView& View, ArchivedClass Class) {
  switch (Class) {
    case ArchivedClass::kNone:
      return View.MessagesOnlyIn({});
    case ArchivedClass::kField:
      return View.MessagesOnlyIn({"UserData"});
    case ArchivedClass::kCommand:
      return View.MessagesOnlyIn({"UserData", "FieldList", "ChildList"});
  }
  return false;
}

// Depth counts the Commands being rebuilt around this one. A message
// inside that the plan does not read leaves it unsure, so that a sure plan
// has read every message of the bytes.
bool PlanObject(std::string_view Bytes, int Depth, Plan* PlanPntr) {
  FlattenedMessageView View;
  if (!View.Open(Bytes) || !View.InnerMessagesInOwnForm() || !ClassOf(View, &PlanPntr->Class) ||
      !OnlyPlannedMessages(View, PlanPntr->Class))
    return false;
  if (PlanPntr->Class == ArchivedClass::kNone) return true;
  PlanPntr->Name = StringOf(View.Find("_name"), "");
  if (!PlanPntr->UserData.ReadFromFlattened(View.Find("UserData"))) return false;
  if (PlanPntr->Class == ArchivedClass::kField) {
    PlanPntr->Value = StringOf(View.Find("Value"), "");
    return true;
  }
  if (Depth >= kDeepestPlanned) return false;
  PlanPntr->Disabled = BoolOf(View.Find("Disabled"));
  PlanPntr->LogFileEnabled = BoolOf(View.Find("LogFileEnabled"));
  PlanPntr->Subsidiary = BoolOf(View.Find("Subsidiary"));
  PlanPntr->Template = StringOf(View.Find("Template"), "");
  PlanPntr->Trigger = StringOf(View.Find("Trigger"), "");
  return PlanList(View.Find("FieldList"), Depth + 1, &PlanPntr->Fields) &&
         PlanList(View.Find("ChildList"), Depth + 1, &PlanPntr->Children);
}

BArchivable* Make(Plan* PlanPntr);

// A Command as its archive constructor makes it: itself, then its Fields,
// then its children, keeping only the subsidiary ones.
Command* MakeCommand(Plan* PlanPntr) {
  Command* CommandPntr = new Command(PlanPntr->Name);
  CommandPntr->m_UserData = std::move(PlanPntr->UserData);
  CommandPntr->m_Disabled = PlanPntr->Disabled;
  CommandPntr->m_LogFileEnabled = PlanPntr->LogFileEnabled;
  CommandPntr->m_Subsidiary = PlanPntr->Subsidiary;
  CommandPntr->m_Template = PlanPntr->Template;
  CommandPntr->m_Trigger = PlanPntr->Trigger;
  CommandPntr->TakeDisabledPrefixFromTrigger();
  CommandPntr->ParseTriggerString();
  CommandPntr->m_FieldMap.reserve(PlanPntr->Fields.size());
  for (Plan& FieldPlan : PlanPntr->Fields) {
    std::unique_ptr<BArchivable> Object(Make(&FieldPlan));
    if (Field* FieldPntr = dynamic_cast<Field*>(Object.get())) {
      Object.release();
      CommandPntr->InternalAddField(FieldPntr);
    }
  }
  for (Plan& ChildPlan : PlanPntr->Children) {
    std::unique_ptr<BArchivable> Object(Make(&ChildPlan));
    Command* ChildPntr = dynamic_cast<Command*>(Object.get());
    if (ChildPntr == nullptr || !ChildPntr->IsSubsidiary()) continue;
    Object.release();
    CommandPntr->m_CommandChildren.push_back(ChildPntr);
    ChildPntr->m_CommandParent = CommandPntr;
  }
  return CommandPntr;
}

BArchivable* Make(Plan* PlanPntr) {
  switch (PlanPntr->Class) {
    case ArchivedClass::kNone:
      return nullptr;
    case ArchivedClass::kCommand:
      return MakeCommand(PlanPntr);
    case ArchivedClass::kField: {
      Field* FieldPntr = new Field(PlanPntr->Name);
      FieldPntr->m_UserData = std::move(PlanPntr->UserData);
      FieldPntr->m_Value = PlanPntr->Value;
      return FieldPntr;
    }
  }
  return nullptr;
}

}  // namespace

bool RebuildFromArchiveBytes(std::string_view Bytes, std::unique_ptr<BArchivable>* ObjectPntr) {
  Plan Archived;
  if (!PlanObject(Bytes, 0, &Archived)) return false;
  ObjectPntr->reset(Make(&Archived));
  return true;
}
