// The archived form of a Command: archiving it (shallow or with its
// subsidiary children) and rebuilding it from an archive.

#include <cctype>
#include <cstring>
#include <memory>

#include "model/Command.h"

namespace {
[[maybe_unused]] const bool g_CommandFactoryRegistered =
    register_instantiation_func("Command", &Command::Instantiate);

// How many Commands are being rebuilt inside one another through
// "ChildList"; deeper children than the message format can nest are skipped.
// Each thread rebuilds its own archives.
constexpr int kMaxChildListDepth = 64;
thread_local int t_RebuildDepth = 0;

struct RebuildDepthScope {
  RebuildDepthScope() { t_RebuildDepth++; }
  ~RebuildDepthScope() { t_RebuildDepth--; }
};

const char* const kDisabledPrefix = "@Disabled";

// Calls Use with each object that the message list ListName rebuilds into
// a T; objects of any other class are destroyed.
template <typename T, typename UseFunction>
void ForEachArchivedObject(const BMessage* ArchiveMessagePntr, const char* ListName,
                           UseFunction Use) {
  type_code Type = 0;
  int32 Count = 0;
  if (ArchiveMessagePntr->GetInfo(ListName, &Type, &Count) != B_OK || Type != B_MESSAGE_TYPE)
    return;
  for (int32 i = 0; i < Count; i++) {
    BMessage Element;
    if (ArchiveMessagePntr->FindMessage(ListName, i, &Element) != B_OK) continue;
    std::unique_ptr<BArchivable> ObjectPntr(instantiate_object(&Element));
    if (T* TypedPntr = dynamic_cast<T*>(ObjectPntr.get())) {
      ObjectPntr.release();
      Use(TypedPntr);
    }
  }
}
}  // namespace

void Command::TakeDisabledPrefixFromTrigger() {
  const size_t PrefixLength = strlen(kDisabledPrefix);
  if (m_Trigger.size() < PrefixLength ||
      strncasecmp(m_Trigger.c_str(), kDisabledPrefix, PrefixLength) != 0)
    return;
  m_Disabled = true;
  m_Trigger.erase(0, PrefixLength);
  while (!m_Trigger.empty() && isspace(static_cast<unsigned char>(m_Trigger[0])))
    m_Trigger.erase(0, 1);
}

BArchivable* Command::Instantiate(BMessage* ArchiveMessagePntr) {
  if (!validate_instantiation(ArchiveMessagePntr, "Command")) return nullptr;
  return new Command(ArchiveMessagePntr);
}

Command::Command(BMessage* ArchiveMessagePntr) : BaseChangeScriptable(ArchiveMessagePntr) {
  if (ArchiveMessagePntr == nullptr) return;
  RebuildDepthScope Depth;

  m_Disabled = ArchiveMessagePntr->GetBool("Disabled", false);
  m_LogFileEnabled = ArchiveMessagePntr->GetBool("LogFileEnabled", false);
  m_Subsidiary = ArchiveMessagePntr->GetBool("Subsidiary", false);
  const char* TextPntr = nullptr;
  if (ArchiveMessagePntr->FindString("Template", &TextPntr) == B_OK && TextPntr != nullptr)
    m_Template = TextPntr;
  if (ArchiveMessagePntr->FindString("Trigger", &TextPntr) == B_OK && TextPntr != nullptr)
    m_Trigger = TextPntr;

  TakeDisabledPrefixFromTrigger();
  ParseTriggerString();

  ForEachArchivedObject<Field>(ArchiveMessagePntr, "FieldList",
                               [this](Field* FieldPntr) { InternalAddField(FieldPntr); });
  if (t_RebuildDepth > kMaxChildListDepth) return;
  ForEachArchivedObject<Command>(ArchiveMessagePntr, "ChildList", [this](Command* ChildPntr) {
    // Only subsidiary children are archived inside their parent, and only
    // those are destroyed with it; any other entry is not ours to keep.
    if (!ChildPntr->IsSubsidiary()) {
      delete ChildPntr;
      return;
    }
    m_CommandChildren.push_back(ChildPntr);
    ChildPntr->m_CommandParent = this;
  });
}

status_t Command::Archive(BMessage* ArchiveMessagePntr, bool Deep) const {
  status_t Status = BaseChangeScriptable::Archive(ArchiveMessagePntr, Deep);
  if (Status == B_OK) Status = ArchiveMessagePntr->AddBool("Disabled", m_Disabled);
  if (Status == B_OK) Status = ArchiveMessagePntr->AddBool("LogFileEnabled", m_LogFileEnabled);
  if (Status == B_OK) Status = ArchiveMessagePntr->AddBool("Subsidiary", m_Subsidiary);
  if (Status == B_OK) Status = ArchiveMessagePntr->AddString("Template", m_Template);
  if (Status == B_OK) Status = ArchiveMessagePntr->AddString("Trigger", m_Trigger);
  if (Status != B_OK) return Status;

  for (const auto& [Name, FieldPntr] : m_FieldMap) {
    BMessage FieldArchive(B_ARCHIVED_OBJECT);
    Status = FieldPntr->Archive(&FieldArchive, Deep);
    if (Status == B_OK) Status = ArchiveMessagePntr->AddMessage("FieldList", &FieldArchive);
    if (Status != B_OK) return Status;
  }
  if (!Deep) return B_OK;
  for (const Command* ChildPntr : m_CommandChildren) {
    if (!ChildPntr->m_Subsidiary) continue;  // never archived with their parent
    BMessage ChildArchive(B_ARCHIVED_OBJECT);
    Status = ChildPntr->Archive(&ChildArchive, Deep);
    if (Status == B_OK) Status = ArchiveMessagePntr->AddMessage("ChildList", &ChildArchive);
    if (Status != B_OK) return Status;
  }
  return B_OK;
}
