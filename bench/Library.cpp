#include "Library.h"

#include <cstdio>
#include <cstdlib>

#include "app/KalvaneApp.h"
#include "model/Command.h"
#include "model/Field.h"

namespace {

// Day 31 of February and of April: valid cron strings that never match,
// in this system's field order (day of week, month, day of month, hour,
// minute).
constexpr const char* kNeverCron[] = {"* 2 31 0 0", "* 4 31 3 15"};

void AddField(Command* CommandPntr, const char* Name, const std::string& Value) {
  Field* FieldPntr = new Field(Name);
  FieldPntr->m_Value = Value;
  FieldPntr->UserDataAddString("Hint", "Where the files come from, or go to");
  CommandPntr->InternalAddField(FieldPntr);
}

Command* MakeCommand(const std::string& Name, const std::string& Trigger, bool Subsidiary) {
  Command* CommandPntr = new Command(Name.c_str());
  CommandPntr->m_Template = "cp Options Source Destination && echo copied Source";
  CommandPntr->m_Trigger = Trigger;
  CommandPntr->m_Subsidiary = Subsidiary;
  CommandPntr->ParseTriggerString();
  CommandPntr->UserDataAddString("Comment", "Copies a folder of photographs to the backup disk");
  AddField(CommandPntr, kLibraryFieldName, "/home/someone/Pictures/" + Name);
  AddField(CommandPntr, "Destination", "/media/backup/Pictures");
  AddField(CommandPntr, "Options", "-r --preserve=timestamps");
  return CommandPntr;
}

// What each member of a group of six must parse as: a library whose cron
// Triggers read as names of Commands measures no cron Command at all.
TriggerTypeEnum ExpectedType(int Index) {
  switch (Index % 6) {
    case 0:
    case 3:
      return TRG_CRON;
    case 1:
    case 4:
      return TRG_NAMED_COMMAND;
    default:
      return TRG_MANUAL;
  }
}

}  // namespace

std::string LibraryCommandName(int Index) {
  char Name[32];
  std::snprintf(Name, sizeof Name, "Command %05d", Index);
  return Name;
}

void MakeLibrary(KalvaneApp* AppPntr, int Count) {
  std::string GroupFirst, GroupFourth;
  for (int Index = 0; Index < Count; Index++) {
    Command* CommandPntr = nullptr;
    switch (Index % 6) {
      case 0:
        GroupFirst = LibraryCommandName(Index);
        CommandPntr = MakeCommand(GroupFirst, kNeverCron[0], false);
        break;
      case 1:
        CommandPntr = MakeCommand(LibraryCommandName(Index), GroupFirst, false);
        break;
      case 2:
        CommandPntr = MakeCommand(LibraryCommandName(Index), "", false);
        break;
      case 3:
        GroupFourth = LibraryCommandName(Index);
        CommandPntr = MakeCommand(GroupFourth, kNeverCron[1], false);
        break;
      case 4:
        CommandPntr = MakeCommand(GroupFourth + ".001", GroupFourth, true);
        break;
      default:
        CommandPntr = MakeCommand(LibraryCommandName(Index), "", false);
        break;
    }
    AppPntr->InternalAddCommandGuts(CommandPntr, nullptr, 0);
    CommandPntr->SetStateRecursive(CS_READY_TO_RUN);
    if (CommandPntr->m_TriggerType != ExpectedType(Index)) {
      std::fprintf(stderr, "bench library: \"%s\" has the wrong Trigger type\n",
                   CommandPntr->Name());
      std::abort();
    }
  }
  AppPntr->RecalculateAncestry();
  // What the relations of a large library make beside, whole, so that no
  // thread of theirs runs in what a benchmark measures.
  AppPntr->TriggersIndexed();
}
