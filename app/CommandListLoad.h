// The Commands of a settings file's "CommandList", each given as the bytes
// of its archive, one level down in the settings message.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "support/SupportDefs.h"

class KalvaneApp;
struct ItemsAsFound;
struct RebuiltArchive;

// Whether every archive reads as it does inside the whole message.
bool ArchivesReadable(const std::vector<std::string_view>& Archives);

// The Commands of the archives, rebuilt side by side (on several threads
// when there are many) and then registered in their order, ready to run;
// an entry that does not rebuild into a Command is dropped. The outcome is
// a one-by-one load's, down to each object's serial and handler token.
// What is rebuilt and not registered is destroyed with the list.
class RebuiltCommandList {
 public:
  RebuiltCommandList();
  ~RebuiltCommandList();
  RebuiltCommandList(const RebuiltCommandList&) = delete;
  RebuiltCommandList& operator=(const RebuiltCommandList&) = delete;

  // Rebuilds every archive, judging each on the way; false when one does
  // not read as it does inside the whole message (ArchivesReadable), with
  // nothing kept and the serials and handler tokens taken given back. No
  // other thread may make objects of the kind meanwhile.
  bool Rebuild(const std::vector<std::string_view>& Archives);
  // The same for archives told as Find, run on the calling thread, finds
  // them in Bytes bytes; they are rebuilt on other threads meanwhile. What
  // was rebuilt must be discarded when Find fails.
  bool RebuildAsFound(ItemsAsFound* FoundPntr, size_t Bytes, const std::function<void()>& Find);
  // Destroys what was rebuilt and gives back the serials and handler
  // tokens it took.
  void Discard();
  // Registers what was rebuilt. The relations are left to the
  // RecalculateAncestry that must follow.
  void Register(KalvaneApp* AppPntr);
  // Frees what is left of the rebuild on the calling thread alone, as a
  // thread beside the loop does after a large load, leaving the other
  // processors to the loop; the destructor frees it on several.
  void FreeHere();

 private:
  // Takes the archive at an index; false when there is none.
  using TakeFunction = std::function<bool(size_t Index, std::string_view* BytesPntr)>;
  bool RebuildTaking(unsigned Threads, const std::function<void()>& Find,
                     const TakeFunction& Take);

  std::vector<RebuiltArchive> m_Archives;
  uint32 m_Total = 0;  // objects made, each with a serial and a token
  int32 m_FirstToken = INT32_MAX;
};

// Rebuilds and registers the archives; none when one does not read
// through (ArchivesReadable).
void LoadCommandList(KalvaneApp* AppPntr, const std::vector<std::string_view>& Archives);
