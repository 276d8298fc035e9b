// BaseChangeScriptable: the common base of Commands and Fields. A named
// scriptable handler that carries a change serial and a UserData store.
#pragma once

#include "app/Handler.h"
#include "app/Looper.h"
#include "app/Message.h"
#include "model/UserDataStore.h"

class BFlatMessageWriter;

// The process-wide change-serial counter shared by the application,
// Commands and Fields: returns its value and advances it by one,
// atomically. The first value is 0; past the largest int32 it wraps to the
// most negative one.
int32 GetNextSerialNumber();
// Advances the counter by Count at once: by the serials a thread that
// rebuilds objects counted of its own (NotingRebuilds).
void SkipSerialNumbers(uint32 Count);
// Moves it back by Count: the serials of objects destroyed unseen, when
// nothing has taken a serial since.
void GiveBackSerialNumbers(uint32 Count);

class BaseChangeScriptable : public BHandler {
 public:
  // Defined in model/BaseChangeScriptable.cpp, except where a group says.
  explicit BaseChangeScriptable(const char* NewName);
  explicit BaseChangeScriptable(BMessage* ArchiveMessagePntr);
  ~BaseChangeScriptable() override;

  // The common part of an archive: "class", "_name" and "UserData".
  status_t Archive(BMessage* ArchiveMessagePntr, bool Deep) const override;
  // The same archive written as flattened bytes, in model/FlatArchive.cpp:
  // begins the message with the common part, for an object that then
  // writes OwnFieldCount fields of its own.
  void BeginFlatArchive(BFlatMessageWriter* WriterPntr, size_t OwnFieldCount) const;

  // Scripting of the UserData property: scripting/UserDataMessageReceived.cpp,
  // scripting/ResolveSpecifier.cpp and scripting/SupportedSuites.cpp.
  void MessageReceived(BMessage* MessagePntr) override;
  BHandler* ResolveSpecifier(BMessage* MessagePntr, int32 Index, BMessage* SpecifierMsgPntr,
                             int32 SpecificationKind, const char* PropertyNamePntr) override;
  status_t GetSupportedSuites(BMessage* MessagePntr) override;

  // Records a change of this object: a fresh serial. Commands and Fields
  // pass the change upwards.
  virtual void ChangeHappened(bool SettingsAffected);

  // Joins LooperPntr as a handler unless already in a looper (or null).
  void AddToLooper(BLooper* LooperPntr);
  void RemoveFromLooper();
  int32 GetSerial() const { return m_ChangeSerial; }

  // The UserData store: model/UserData.cpp.
  status_t UserDataSet(const char* KeyPntr, const BMessage* SourceMessagePntr);
  const char* UserDataGetString(const char* KeyPntr, const char* DefaultValue,
                                int32 Index) const;
  bool UserDataAddString(const char* KeyPntr, const char* ValueStringPntr);
  bool UserDataDelete(const char* KeyPntr);

  // Takes the UserData of a newer Model's archive (a Command's or a
  // Field's): app/Models.cpp.
  void UserDataUpgradeFromNewerModel(const BMessage* ArchiveMessagePntr);

  int32 m_ChangeSerial;
  UserDataStore m_UserData;
};
