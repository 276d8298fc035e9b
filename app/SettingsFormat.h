// The names and codes of the settings file's message, shared by the files
// that read and write it, the Model files and the built-in Models.
#pragma once

#include "support/SupportDefs.h"

// What code of the settings file's message and of a Model file's: 'QKLV'.
inline constexpr uint32 kSettingsWhatCode = 0x514B4C56;

// The working files' names are the settings file's name and a suffix; the
// full names below are those in the settings folder itself, where the file
// is unless it is a symbolic link.
inline constexpr const char* kNewFileSuffix = ".new";
inline constexpr const char* kBackupFileSuffix = ".backup";
inline constexpr const char* kOldBackupFileSuffix = ".backup.old";
// A settings file found unreadable is kept under this suffix (numbered when
// taken), which no rotation touches.
inline constexpr const char* kUnreadableFileSuffix = ".unreadable";

inline constexpr const char* kSettingsFileName = "QORVKalvane Settings";
inline constexpr const char* kSettingsNewFileName = "QORVKalvane Settings.new";
inline constexpr const char* kSettingsBackupFileName = "QORVKalvane Settings.backup";
// Where the previous backup goes when the backup would otherwise take the
// place of the last good copy (see LoadSaveSettings).
inline constexpr const char* kSettingsOldBackupFileName = "QORVKalvane Settings.backup.old";

inline constexpr const char* kTemporaryDirectoryFieldName = "UserSpecifiedTemporaryDirectory";
inline constexpr const char* kCommandListFieldName = "CommandList";
// The size (int64) at which log files are rotated. Present only when it
// differs from kDefaultLogFileLimit, so that the files of those who keep
// the default stay as older versions wrote them; older readers skip it.
inline constexpr const char* kLogFileLimitFieldName = "LogFileLimit";
inline constexpr const char* kModelListFieldName = "ModelList";
