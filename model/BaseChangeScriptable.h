// BaseChangeScriptable: the common base of Commands and Fields. A named
// scriptable handler that carries a change serial and a UserData store.
#pragma once

#include <map>
#include <string>

#include "app/Handler.h"
#include "app/Looper.h"
#include "app/Message.h"
#include "model/LessThanCharStringStruct.h"

// UserData: key to a 'DATA' message whose "result" field holds the value.
// The keys are the store's own copies; a key keeps the letter case it was
// created with.
typedef std::map<std::string, BMessage, LessThanCharStringStruct> UserDataMap;

class BaseChangeScriptable : public BHandler {
 public:
  explicit BaseChangeScriptable(const char* NewName);
  explicit BaseChangeScriptable(BMessage* ArchiveMessagePntr);
  ~BaseChangeScriptable() override;

  // The common part of an archive: "class", "_name" and "UserData".
  status_t Archive(BMessage* ArchiveMessagePntr, bool Deep) const override;

  // Scripting of the UserData property.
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

  // The UserData store.
  status_t UserDataSet(const char* KeyPntr, const BMessage* SourceMessagePntr);
  const char* UserDataGetString(const char* KeyPntr, const char* DefaultValue,
                                int32 Index) const;
  bool UserDataAddString(const char* KeyPntr, const char* ValueStringPntr);
  bool UserDataDelete(const char* KeyPntr);

  // Takes the UserData of a newer Model's archive (a Command's or a Field's).
  void UserDataUpgradeFromNewerModel(const BMessage* ArchiveMessagePntr);

  int32 m_ChangeSerial;
  UserDataMap m_UserData;

 protected:
  // Finds the entry of KeyPntr, creating an empty 'DATA' value when absent.
  BMessage* UserDataFindOrCreate(const char* KeyPntr);
};
