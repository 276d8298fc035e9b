// The suffix words that may follow a Field's name in a Template, in the
// order their transformations are applied to the Field's Value.
#pragma once

enum AsWordsEnum {
  AS_USERDATA = 0,  // "AsUserData(Key)": the UserData string under Key
  AS_DIR,           // directory part, up to and including the last "/"
  AS_NAME,          // file-name part, after the last "/"
  AS_DATED_STRING,  // "+FORMAT" through the date command
  AS_DATED_URL,     // a "+FORMAT" file name or path of a URL, likewise
  AS_NCFTP,         // a URL as arguments for ncftpput
  AS_SAFE,          // escaped for use between double quotes
  AS_MAX
};

inline constexpr const char* AsWords[AS_MAX] = {
    "AsUserData(", "AsDir", "AsName", "AsDatedString", "AsDatedURL", "AsNCFTP", "AsSafe",
};

// The Field's UserData key whose string is handed to the date command as
// the date offset (such as "1 day ago").
inline constexpr const char g_KeyDateOffset[] = "DateOffset";
