// A Command's command line: its Template with every Field name (and its
// suffix words) replaced by the Field's Value, then the five fixed words
// replaced by the Command's names and paths. Rebuilt only after a change.
// No line longer than the shell can be given is ever built.

#include <string>
#include <string_view>

#include "cmdline/CommandLineLimit.h"
#include "cmdline/FixedMagicWords.h"
#include "model/Command.h"

namespace {

// Replaces every occurrence of Word from the start of Text; the inserted
// text is not searched again, so a replacement containing Word is kept.
// The new text is made in one pass, after its length has been found to
// fit: false, with Text left alone, when it would not.
bool ReplaceAll(std::string& Text, std::string_view Word, const std::string& Replacement) {
  size_t Count = 0;
  for (size_t At = Text.find(Word); At != std::string::npos; At = Text.find(Word, At + Word.size()))
    Count++;
  if (Count == 0) return true;
  size_t NewSize = Text.size() - Count * Word.size() + Count * Replacement.size();
  if (NewSize > kLongestCommandLine) return false;

  std::string Result;
  Result.reserve(NewSize);
  size_t From = 0;
  for (size_t At = Text.find(Word); At != std::string::npos; At = Text.find(Word, From)) {
    Result.append(Text, From, At - From);
    Result += Replacement;
    From = At + Word.size();
  }
  Result.append(Text, From, std::string::npos);
  Text = std::move(Result);
  return true;
}

}  // namespace

status_t Command::ExpandTemplateIntoCommandLine(std::string* ProblemPntr) {
  const int32 CurrentSerialNumber = GetSerial();
  if (CurrentSerialNumber != m_CommandLineSerial) {
    m_CommandLine = m_Template;
    bool Fits = m_CommandLine.size() <= kLongestCommandLine;

    // Fields in the map's case-insensitive name order, before the fixed
    // words, so fixed words inside Field Values are replaced too.
    for (auto& [FieldName, FieldPntr] : m_FieldMap)
      Fits = Fits && FieldPntr->ExpandMagicWords(m_CommandLine);

    // The name and paths are the ancestor's for a subsidiary.
    std::string StockName, LogFile, TempDir, WorkDir;
    GetStockNamesAndPaths(&StockName, &LogFile, &TempDir, &WorkDir);
    Fits = Fits && ReplaceAll(m_CommandLine, "KLVMyName", Name() != nullptr ? Name() : "") &&
           ReplaceAll(m_CommandLine, g_NameKLVName, StockName) &&
           ReplaceAll(m_CommandLine, g_NameKLVWorkDir, WorkDir) &&
           ReplaceAll(m_CommandLine, g_NameKLVLogFile, LogFile) &&
           ReplaceAll(m_CommandLine, g_NameKLVTempDir, TempDir);

    // Half a line is never run.
    if (!Fits) m_CommandLine.clear();
    m_CommandLineStatus = Fits ? status_t(B_OK) : status_t(B_TOO_MANY_ARGS);
    m_CommandLineSerial = CurrentSerialNumber;
  }
  if (m_CommandLineStatus != B_OK && ProblemPntr != nullptr)
    *ProblemPntr = "The command line of Command \"" + std::string(Name() != nullptr ? Name() : "") +
                   "\" would be longer than " + std::to_string(kLongestCommandLine) +
                   " bytes, the most a program can be given";
  return m_CommandLineStatus;
}
