// Reading and writing one settings file, or reading the Models of one
// Model file: a flattened 'QKLV' message holding the temporary directory,
// the archived Commands and the user's Models.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/CommandListLoad.h"
#include "app/KalvaneApp.h"
#include "app/MessageFieldSpans.h"
#include "app/MessageFormat.h"
#include "app/MessageReader.h"
#include "app/SettingsFormat.h"
#include "app/SettingsWriter.h"
#include "exec/CommandLog.h"

namespace {

// The settings message taken apart: the archived Commands as their bytes,
// every other field in Rest. The archives lie in the file's mapping or,
// when the file was read whole, in Rest's own "CommandList". A settings
// file taken apart where it lies has its Commands rebuilt on the way.
struct SettingsContent {
  SettingsContent() = default;
  SettingsContent(const SettingsContent&) = delete;
  SettingsContent& operator=(const SettingsContent&) = delete;
  ~SettingsContent() {
    if (Mapping != MAP_FAILED) munmap(Mapping, MappingSize);
  }
  BMessage Rest;
  std::vector<std::string_view> Archives;
  RebuiltCommandList Commands;
  bool CommandsRebuilt = false;
  void* Mapping = MAP_FAILED;
  size_t MappingSize = 0;
};

// The size of the whole message the bytes begin with, when they begin
// with a header of the platform's own form; 0 otherwise.
uint64 MessageSizeFromHeader(const char* Bytes, size_t Size) {
  uint32 Word[3];
  if (Size < kHeaderSize) return 0;
  memcpy(&Word[0], Bytes, 4);
  memcpy(&Word[1], Bytes + 36, 4);
  memcpy(&Word[2], Bytes + 40, 4);
  if (Word[0] != kFormatHaiku) return 0;
  return uint64(kHeaderSize) + uint64(kFieldHeaderSize) * Word[2] + Word[1];
}

// Reads every field but the archives into Rest; false for a field of
// messages that does not read.
bool TakeRest(const std::vector<FlattenedField>& Fields, BMessage* RestPntr) {
  for (const FlattenedField& Field : Fields) {
    const std::string Name(Field.Name);
    if (Name == kCommandListFieldName && Field.Type == B_MESSAGE_TYPE) continue;
    for (std::string_view Item : Field.Items) {
      if (Field.Type == B_MESSAGE_TYPE &&
          BMessageReader(Item.data(), Item.size(), 1).Read(nullptr) != B_OK)
        return false;
      if (RestPntr->AddData(Name.c_str(), Field.Type, Item.data(), ssize_t(Item.size()),
                            Field.FixedSize) != B_OK)
        return false;
    }
  }
  return true;
}

// Takes apart the message the mapping begins with, reading every field
// but the archives into Rest, and with RebuildCommands the archives of a
// settings message into Commands, on other threads as they are found;
// false when it must be read the usual way (another form, or any doubt
// about the bytes), which judges them.
bool TakeApartMapped(SettingsContent* ContentPntr, bool RebuildCommands) {
  const char* Bytes = static_cast<const char*>(ContentPntr->Mapping);
  const uint64 Size = MessageSizeFromHeader(Bytes, ContentPntr->MappingSize);
  if (Size == 0 || Size > ContentPntr->MappingSize) return false;
  uint32 HeaderWhat = 0;
  memcpy(&HeaderWhat, Bytes + 4, sizeof HeaderWhat);

  // 1. Where the fields and the archives lie.
  uint32 What = 0;
  std::vector<FlattenedField> Fields;
  ItemsAsFound Archives(kCommandListFieldName, &ContentPntr->Archives);
  bool Located = false;
  auto Locate = [&] {
    Located = LocateFlattenedFields(Bytes, size_t(Size), &What, &Fields, &Archives) == B_OK;
  };
  RebuiltCommandList& Commands = ContentPntr->Commands;
  const bool Rebuilding = RebuildCommands && HeaderWhat == kSettingsWhatCode;
  if (Rebuilding)
    ContentPntr->CommandsRebuilt = Commands.RebuildAsFound(&Archives, size_t(Size), Locate);
  else
    Locate();

  // 2. The rest, and the archives judged, if they were not as they were
  // rebuilt.
  ContentPntr->Rest.what = What;
  if (Located && TakeRest(Fields, &ContentPntr->Rest))
    return Rebuilding ? ContentPntr->CommandsRebuilt : ArchivesReadable(ContentPntr->Archives);
  Commands.Discard();
  ContentPntr->CommandsRebuilt = false;
  return false;
}

// Reads the whole message from the descriptor, the archives then lying in
// Rest.
status_t ReadWhole(int Fd, SettingsContent* ContentPntr) {
  ContentPntr->Rest = BMessage();
  ContentPntr->Archives.clear();
  if (lseek(Fd, 0, SEEK_SET) != 0) return StatusFromErrno(errno);
  status_t Status = ContentPntr->Rest.Unflatten(Fd);
  if (Status != B_OK) return Status;
  const void* Item = nullptr;
  ssize_t ItemSize = 0;
  for (int32 Index = 0; ContentPntr->Rest.FindData(kCommandListFieldName, B_MESSAGE_TYPE, Index,
                                                   &Item, &ItemSize) == B_OK;
       Index++)
    ContentPntr->Archives.emplace_back(static_cast<const char*>(Item), size_t(ItemSize));
  return B_OK;
}

// Reads the message of a file, which must be a plain file: a pipe or a
// device in a Model folder would otherwise hold the load up or never end.
// A plain file is mapped and taken apart where it lies; what does not
// take apart so is read whole, the reading that judges damaged bytes.
status_t ReadSettingsContent(const std::string& Path, bool RebuildCommands,
                             SettingsContent* ContentPntr) {
  int Fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (Fd < 0) return StatusFromErrno(errno);
  struct stat Info;
  status_t Status = B_OK;
  if (fstat(Fd, &Info) != 0) {
    Status = StatusFromErrno(errno);
  } else if (S_ISDIR(Info.st_mode)) {
    Status = B_IS_A_DIRECTORY;
  } else if (!S_ISREG(Info.st_mode)) {
    Status = B_BAD_TYPE;
  } else {
    if (Info.st_size >= off_t(kHeaderSize)) {
      ContentPntr->MappingSize = size_t(Info.st_size);
      ContentPntr->Mapping =
          mmap(nullptr, ContentPntr->MappingSize, PROT_READ, MAP_PRIVATE, Fd, 0);
    }
    if (ContentPntr->Mapping == MAP_FAILED || !TakeApartMapped(ContentPntr, RebuildCommands))
      Status = ReadWhole(Fd, ContentPntr);
  }
  close(Fd);
  return Status;
}

// Files this large are given back beside the rest of the load.
constexpr size_t kLargeSettingsFile = 16 << 20;

status_t LoadSettingsFile(KalvaneApp* AppPntr, const std::string& Path, bool JustModels) {
  // 1. and 2. The whole message, which must be a settings message.
  auto ContentPntr = std::make_unique<SettingsContent>();
  SettingsContent& Content = *ContentPntr;
  status_t Status = ReadSettingsContent(Path, !JustModels, &Content);
  if (Status != B_OK) return Status;
  const BMessage& Settings = Content.Rest;
  if (Settings.what != kSettingsWhatCode) return B_MISMATCHED_VALUES;

  if (!JustModels) {
    // 3. The user's temporary directory, when the file has one.
    const char* TemporaryDirectoryPntr = nullptr;
    if (Settings.FindString(kTemporaryDirectoryFieldName, &TemporaryDirectoryPntr) == B_OK) {
      AppPntr->m_UserSpecifiedTemporaryDirectory = TemporaryDirectoryPntr;
      AppPntr->m_UserSpecifiedTemporaryDirectorySerial = AppPntr->m_ChangeSerial;
    }
    int64 LogFileLimit = 0;
    if (Settings.FindInt64(kLogFileLimitFieldName, &LogFileLimit) == B_OK && LogFileLimit > 0)
      AppPntr->m_LogFileLimit = LogFileLimit;
    // 4. The Commands, rebuilt already unless the file was read whole.
    if (!Content.CommandsRebuilt) Content.Commands.Rebuild(Content.Archives);
    Content.Commands.Register(AppPntr);
  }

  // 5. The Models; those of a Model file count as built in.
  AppPntr->LoadModels(&Settings, JustModels);
  if (!JustModels && Content.MappingSize >= kLargeSettingsFile) {
    std::shared_ptr<SettingsContent> Leftover(std::move(ContentPntr));
    AppPntr->DisposeAfterTheLoad([Leftover]() mutable {
      Leftover->Commands.FreeHere();
      Leftover.reset();
    });
  }
  return B_OK;
}

status_t SaveSettingsFile(const KalvaneApp* AppPntr, const std::string& Path) {
  // 1. An empty file, readable by the user alone since Values may hold
  // passwords. It is made anew, so that whatever stood at its name (a
  // symbolic link to some other file, above all) is neither followed nor
  // written.
  if (unlink(Path.c_str()) != 0 && errno != ENOENT) return StatusFromErrno(errno);
  int Fd = open(Path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (Fd < 0) return StatusFromErrno(errno);
  status_t Status = fchmod(Fd, 0600) == 0 ? B_OK : StatusFromErrno(errno);

  // 3. to 5. The message is written as it is made; 6. it is on the disk
  // before the caller renames the file, which only a complete one is.
  if (Status == B_OK) Status = WriteSettingsMessage(*AppPntr, Fd);
  if (Status == B_OK && fsync(Fd) != 0) Status = StatusFromErrno(errno);
  if (close(Fd) != 0 && Status == B_OK) Status = StatusFromErrno(errno);
  return Status;
}

}  // namespace

status_t KalvaneApp::LoadSaveSettingsFile(bool DoLoad, bool JustModels, const char* DirectoryPath,
                                          const char* FileName) {
  std::string Path = std::string(DirectoryPath) + "/" + FileName;
  return DoLoad ? LoadSettingsFile(this, Path, JustModels) : SaveSettingsFile(this, Path);
}
