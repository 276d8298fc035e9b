// A Command's command line: its Template with every Field name (and its
// suffix words) replaced by the Field's Value, then the five fixed words
// replaced by the Command's names and paths. Rebuilt only after a change.

#include <cstring>
#include <string>

#include "cmdline/FixedMagicWords.h"
#include "model/Command.h"

namespace {

// Replaces every occurrence of Word from the start of Text; the inserted
// text is not searched again, so a replacement containing Word is kept.
void ReplaceAll(std::string& Text, const char* Word, const std::string& Replacement) {
  const size_t WordLength = strlen(Word);
  size_t Position = Text.find(Word);
  while (Position != std::string::npos) {
    Text.replace(Position, WordLength, Replacement);
    Position = Text.find(Word, Position + Replacement.size());
  }
}

}  // namespace

void Command::ExpandTemplateIntoCommandLine() {
  const int32 CurrentSerialNumber = GetSerial();
  if (CurrentSerialNumber == m_CommandLineSerial)
    return;

  m_CommandLine = m_Template;

  // Fields in the map's case-insensitive name order, before the fixed
  // words, so fixed words inside Field Values are replaced too.
  for (auto& [FieldName, FieldPntr] : m_FieldMap)
    FieldPntr->ExpandMagicWords(m_CommandLine);

  ReplaceAll(m_CommandLine, "KLVMyName", Name() != nullptr ? Name() : "");

  // The name and paths are the ancestor's for a subsidiary.
  std::string StockName, LogFile, TempDir, WorkDir;
  GetStockNamesAndPaths(&StockName, &LogFile, &TempDir, &WorkDir);
  ReplaceAll(m_CommandLine, g_NameKLVName, StockName);
  ReplaceAll(m_CommandLine, g_NameKLVWorkDir, WorkDir);
  ReplaceAll(m_CommandLine, g_NameKLVLogFile, LogFile);
  ReplaceAll(m_CommandLine, g_NameKLVTempDir, TempDir);

  m_CommandLineSerial = CurrentSerialNumber;
}
