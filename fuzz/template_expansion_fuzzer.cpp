// Builds a command line from an arbitrary Template, Command name, Field
// names and Values. The input is split at NUL bytes: the Command's name,
// the Template, then name and Value of each Field in turn.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/Command.h"

namespace {

const size_t kMaximumFields = 8;

std::vector<std::string> SplitAtNul(const uint8_t* Data, size_t Size) {
  std::vector<std::string> Pieces(1);
  for (size_t Index = 0; Index < Size; Index++) {
    if (Data[Index] == 0)
      Pieces.emplace_back();
    else
      Pieces.back().push_back(static_cast<char>(Data[Index]));
  }
  return Pieces;
}

// Dated suffixes run the date command through the shell: correct, but far
// too slow for fuzzing, so inputs that could spell one are skipped.
bool MentionsDates(const std::vector<std::string>& Pieces) {
  for (const std::string& Piece : Pieces)
    if (Piece.find("Dat") != std::string::npos || Piece.find("ted") != std::string::npos)
      return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::vector<std::string> Pieces = SplitAtNul(Data, Size);
  if (Pieces.size() < 2 || MentionsDates(Pieces))
    return 0;

  Command TheCommand(Pieces[0].c_str());
  TheCommand.m_Template = Pieces[1];
  for (size_t Index = 2; Index + 1 < Pieces.size() && TheCommand.m_FieldMap.size() < kMaximumFields;
       Index += 2) {
    Field* FieldPntr = new Field(Pieces[Index].c_str());
    FieldPntr->m_Value = Pieces[Index + 1];
    FieldPntr->UserDataAddString("Key", Pieces[Index + 1].c_str());
    TheCommand.InternalAddField(FieldPntr);
  }

  TheCommand.ExpandTemplateIntoCommandLine();
  const std::string First = TheCommand.m_CommandLine;
  // Nothing changed, so the cached line comes back.
  TheCommand.ExpandTemplateIntoCommandLine();
  if (TheCommand.m_CommandLine != First)
    __builtin_trap();
  return 0;
}
