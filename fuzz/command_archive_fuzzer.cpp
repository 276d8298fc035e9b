// Rebuilds objects from arbitrary archives, the way a settings file or a
// Model is read back. Whatever rebuilds into a Command must archive, and
// that archive must rebuild into a Command with the very same archive; the
// archive a save writes must be the same bytes as the shallow one.
#include <cstdint>
#include <cstdlib>
#include <strings.h>
#include <memory>
#include <string>

#include "app/Archivable.h"
#include "app/FlatMessageWriter.h"
#include "app/Message.h"
#include "model/Command.h"

namespace {

std::string Flattened(const BMessage& Message) {
  std::string Bytes;
  if (Message.Flatten(&Bytes) != B_OK) abort();
  return Bytes;
}

// Archives CommandPntr (Deep or not) and rebuilds it once more.
void CheckRoundTrip(const Command* CommandPntr, bool Deep) {
  BMessage First(B_ARCHIVED_OBJECT);
  if (CommandPntr->Archive(&First, Deep) != B_OK) abort();
  std::unique_ptr<BArchivable> Again(instantiate_object(&First));
  const Command* AgainPntr = dynamic_cast<const Command*>(Again.get());
  if (AgainPntr == nullptr) abort();
  BMessage Second(B_ARCHIVED_OBJECT);
  if (AgainPntr->Archive(&Second, Deep) != B_OK) abort();
  if (Flattened(First) != Flattened(Second)) abort();
}

// The archive a save writes straight from the Command is the bytes of the
// shallow archive's message.
void CheckWrittenArchive(const Command* CommandPntr) {
  BMessage Archive(B_ARCHIVED_OBJECT);
  if (CommandPntr->Archive(&Archive, false) != B_OK) abort();
  BFlatMessageWriter Writer;
  CommandPntr->WriteFlatArchive(&Writer);
  if (Writer.Status() != B_OK || Writer.ItemCount() != 1 ||
      Writer.Items().substr(4) != Flattened(Archive))
    abort();
}

// A Trigger that still starts with the older layout's "@Disabled" loses
// that prefix again at every rebuild, by design: such a tree has no fixed
// point to check.
bool KeepsOlderPrefix(const Command* CommandPntr) {
  if (strncasecmp(CommandPntr->m_Trigger.c_str(), "@Disabled", 9) == 0) return true;
  for (const Command* ChildPntr : CommandPntr->m_CommandChildren)
    if (KeepsOlderPrefix(ChildPntr)) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  BMessage Archive;
  if (Archive.Unflatten(reinterpret_cast<const char*>(Data), Size) != B_OK) return 0;

  std::unique_ptr<BArchivable> Object(instantiate_object(&Archive));
  const Command* CommandPntr = dynamic_cast<const Command*>(Object.get());
  if (CommandPntr == nullptr) return 0;
  if (KeepsOlderPrefix(CommandPntr)) return 0;
  CheckWrittenArchive(CommandPntr);
  CheckRoundTrip(CommandPntr, false);
  CheckRoundTrip(CommandPntr, true);
  return 0;
}
