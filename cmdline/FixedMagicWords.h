// The fixed magic words of a Template that name a Command and its
// directories. "KLVMyName" (the Command's own name) has no constant; the
// other four also name the keys of the "Paths" scripting reply.
#pragma once

inline constexpr const char g_NameKLVName[] = "KLVName";
inline constexpr const char g_NameKLVWorkDir[] = "KLVWorkDir";
inline constexpr const char g_NameKLVLogFile[] = "KLVLogFile";
inline constexpr const char g_NameKLVTempDir[] = "KLVTempDir";
