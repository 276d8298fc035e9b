// Field: one named, user-editable Value inside a Command.
#pragma once

#include <string>

#include "model/BaseChangeScriptable.h"

class Command;

class Field : public BaseChangeScriptable {
 public:
  // Defined in model/Field.cpp, except where a group says.
  explicit Field(const char* NewName);
  explicit Field(BMessage* ArchiveMessagePntr);
  ~Field() override;

  status_t Archive(BMessage* ArchiveMessagePntr, bool Deep) const override;
  // Archive's message written as flattened bytes: model/FlatArchive.cpp.
  void WriteFlatArchive(BFlatMessageWriter* WriterPntr) const;
  static BArchivable* Instantiate(BMessage* ArchiveMessagePntr);

  // Scripting of a Field's properties: scripting/FieldMessageReceived.cpp,
  // scripting/ResolveSpecifier.cpp and scripting/SupportedSuites.cpp.
  void MessageReceived(BMessage* MessagePntr) override;
  BHandler* ResolveSpecifier(BMessage* MessagePntr, int32 Index, BMessage* SpecifierMsgPntr,
                             int32 SpecificationKind, const char* PropertyNamePntr) override;
  status_t GetSupportedSuites(BMessage* MessagePntr) override;

  // A fresh serial for the Field, then its owner Command's change.
  void ChangeHappened(bool SettingsAffected) override;

  void SetOwnerCommand(Command* CommandPntr) { m_OwnerCommand = CommandPntr; }

  // Replaces this Field's name, with its suffix words, in CommandLine by
  // the transformed Value: cmdline/FieldMagicWords.cpp. False when a
  // replacement would make the line longer than a program can be given;
  // the line then stays as it was before that replacement.
  bool ExpandMagicWords(std::string& CommandLine);

  Command* m_OwnerCommand = nullptr;  // not owning; null while in no Command
  std::string m_Value;
};
