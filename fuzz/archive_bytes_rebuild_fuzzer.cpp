// Rebuilds arbitrary bytes as an archive both ways: straight from the
// bytes and through a message. Whenever the direct way is sure, both must
// make the same objects, taking the same serials and tokens, and the bytes
// must read through as a message reader reads them; when it is not, it
// must have made and taken nothing.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/MessageFieldSpans.h"
#include "app/MessageReader.h"
#include "model/ArchiveBytesRebuild.h"
#include "model/Command.h"
#include "model/RebuildNotes.h"

namespace {

// The objects of a rebuild, their serials and tokens relative to those of
// the object made first (the rebuilt one), and what it took and noted.
template <typename RebuildFunction>
std::string Outcome(RebuildFunction Rebuild) {
  const int32 Serial = GetNextSerialNumber();
  const int32 Token = BHandler().Token();
  RebuildNotes Notes;
  std::unique_ptr<BArchivable> Object;
  {
    NotingRebuilds Noting(&Notes);
    Rebuild(&Object);
  }
  std::string Text = "took " + std::to_string(GetNextSerialNumber() - Serial) + " " +
                     std::to_string(BHandler().Token() - Token) + " noted " +
                     std::to_string(Notes.Made);
  const auto* First = dynamic_cast<const BaseChangeScriptable*>(Object.get());
  auto Add = [&](const BaseChangeScriptable& Each) {
    Text += std::string(" ") + Each.Name() + " " +
            std::to_string(Each.GetSerial() - First->GetSerial()) + " " +
            std::to_string(Each.Token() - First->Token());
  };
  auto AddFamily = [&](const Command& Member, auto& Self) -> void {
    Add(Member);
    Text += " type " + std::to_string(Member.m_TriggerType);
    for (auto& [Name, FieldPntr] : Member.m_FieldMap) Add(*FieldPntr);
    for (const Command* ChildPntr : Member.m_CommandChildren) Self(*ChildPntr, Self);
  };
  if (const Command* CommandPntr = dynamic_cast<const Command*>(Object.get()))
    AddFamily(*CommandPntr, AddFamily);
  else if (const Field* FieldPntr = dynamic_cast<const Field*>(Object.get()))
    Add(*FieldPntr);
  if (Object) {
    BMessage Archive(B_ARCHIVED_OBJECT);
    std::string Bytes;
    if (Object->Archive(&Archive, true) != B_OK || Archive.Flatten(&Bytes) != B_OK) abort();
    Text += " archive " + Bytes;
  }
  return Text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
  bool Sure = false;
  const std::string Direct = Outcome([&](std::unique_ptr<BArchivable>* ObjectPntr) {
    Sure = RebuildFromArchiveBytes(Bytes, ObjectPntr);
  });
  if (!Sure) {
    if (Direct != "took 1 1 noted 0") abort();
    return 0;
  }
  const std::string ByMessage = Outcome([&](std::unique_ptr<BArchivable>* ObjectPntr) {
    BMessage Archive;
    if (BMessageReader::ReadInto(&Archive, Bytes.data(), Bytes.size(),
                                 BMessageReader::kNestedAlreadyRead) == B_OK)
      ObjectPntr->reset(instantiate_object(&Archive));
  });
  if (Direct != ByMessage || !ReadsThroughWhereItLies(Bytes, 1)) abort();
  return 0;
}
