// The settings file's message written as it is made.
#include "app/SettingsWriter.h"

#include "app/ArchiveSlices.h"
#include "app/FlatMessageWriter.h"
#include "app/KalvaneApp.h"
#include "app/SettingsFormat.h"
#include "exec/CommandLog.h"

namespace {

bool IsUserModel(const BMessage& Model) { return !Model.GetBool("builtin", false); }

size_t CountUserModels(const KalvaneApp& App) {
  size_t Count = 0;
  for (auto& [Name, ModelPntr] : App.m_ModelMap) Count += IsUserModel(*ModelPntr) ? 1 : 0;
  return Count;
}

// A large library's archives are made on several threads (ArchiveSlices),
// and its file's disk writes start behind its writes; a small one's
// archives are made straight into the file.
constexpr size_t kLeastCommandsForThreads = 2048;

void WriteCommandArchives(const KalvaneApp& App, BFlatMessageWriter* WriterPntr) {
  if (App.m_CommandMap.size() < kLeastCommandsForThreads) {
    for (auto& [Name, CommandPntr] : App.m_CommandMap) CommandPntr->WriteFlatArchive(WriterPntr);
    return;
  }
  ArchiveSlices(App.m_CommandMap).WriteTo(WriterPntr);
}

}  // namespace

status_t WriteSettingsMessage(const KalvaneApp& App, int Fd) {
  // 1. The fields the message will have.
  const bool WithLogFileLimit = App.m_LogFileLimit != kDefaultLogFileLimit;
  const size_t UserModels = CountUserModels(App);
  const size_t FieldCount = 1 + (WithLogFileLimit ? 1 : 0) + (App.m_CommandMap.empty() ? 0 : 1) +
                            (UserModels > 0 ? 1 : 0);

  // 2. The fields, in the order a save has always written them.
  BFlatMessageWriter Writer(Fd);
  if (App.m_CommandMap.size() >= kLeastCommandsForThreads) Writer.WriteBehind();
  Writer.BeginMessage(kSettingsWhatCode, FieldCount);
  Writer.AddString(kTemporaryDirectoryFieldName, App.m_UserSpecifiedTemporaryDirectory.c_str());
  if (WithLogFileLimit) Writer.AddInt64(kLogFileLimitFieldName, App.m_LogFileLimit);
  if (!App.m_CommandMap.empty()) {
    Writer.BeginField(kCommandListFieldName, B_MESSAGE_TYPE, false);
    WriteCommandArchives(App, &Writer);
    Writer.EndField();
  }
  if (UserModels > 0) {
    Writer.BeginField(kModelListFieldName, B_MESSAGE_TYPE, false);
    for (auto& [Name, ModelPntr] : App.m_ModelMap)
      if (IsUserModel(*ModelPntr)) Writer.AddMessageItem(*ModelPntr);
    Writer.EndField();
  }
  return Writer.EndMessage();
}
