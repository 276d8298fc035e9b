// Shared pieces of the scripting tests: an isolated application in g_App,
// requests written the way the client builds them, and sending a request
// in-process to get its reply.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <variant>

#include "app/Messenger.h"
#include "model/Command.h"
#include "model/Field.h"
#include "support/AppFixture.h"

// One specifier: a property alone (direct), with an index, or with a name.
struct Spec {
  const char* m_Property;
  std::variant<std::monostate, int32, const char*> m_Key = {};
};

// A request whose specifiers are listed innermost first, as the client
// writes them: {{"Value"}, {"Field", "URL"}, {"Command", "Backup"}}.
inline BMessage Request(uint32 What, std::initializer_list<Spec> Specs) {
  BMessage Message(What);
  for (const Spec& Specifier : Specs) {
    if (std::holds_alternative<int32>(Specifier.m_Key))
      Message.AddSpecifier(Specifier.m_Property, std::get<int32>(Specifier.m_Key));
    else if (std::holds_alternative<const char*>(Specifier.m_Key))
      Message.AddSpecifier(Specifier.m_Property, std::get<const char*>(Specifier.m_Key));
    else
      Message.AddSpecifier(Specifier.m_Property);
  }
  return Message;
}

// The same with one string field added after the specifiers.
inline BMessage Request(uint32 What, std::initializer_list<Spec> Specs, const char* FieldName,
                        const char* Value) {
  BMessage Message = Request(What, Specs);
  Message.AddString(FieldName, Value);
  return Message;
}

class ScriptingTest : public AppFixture {
 protected:
  // Sends the request to the application and returns its reply.
  BMessage Send(const BMessage& Message) {
    BMessage Sent(Message);
    BMessage Reply;
    EXPECT_EQ(BMessenger(m_App.get()).SendMessage(&Sent, &Reply, B_INFINITE_TIMEOUT, 2000000),
              B_OK);
    return Reply;
  }

  // Registers a Command (ready to run unless told otherwise) with Fields.
  Command* AddCommand(const char* Name, std::initializer_list<const char*> FieldNames = {},
                      CommandStateEnum State = CS_READY_TO_RUN) {
    Command* CommandPntr = new Command(Name);
    for (const char* FieldName : FieldNames) CommandPntr->InternalAddField(new Field(FieldName));
    m_App->InternalAddCommand(CommandPntr);
    CommandPntr->m_CommandState = State;
    return CommandPntr;
  }
};

// What a reply should be: its what code, and either success (no "error",
// no "message") or the failure's code and text.
struct ExpectedReply {
  uint32 m_What;
  status_t m_Error;       // B_OK: a success
  const char* m_Message;  // the whole text, when a failure
};

inline void ExpectReply(const BMessage& Reply, const ExpectedReply& Expected,
                        const std::string& Label) {
  EXPECT_EQ(Reply.what, Expected.m_What) << Label;
  if (Expected.m_Error == B_OK) {
    EXPECT_FALSE(Reply.HasData("error", B_INT32_TYPE)) << Label;
    EXPECT_FALSE(Reply.HasString("message")) << Label;
    return;
  }
  EXPECT_EQ(Reply.GetInt32("error", B_OK), Expected.m_Error) << Label;
  EXPECT_STREQ(Reply.GetString("message", "(none)"), Expected.m_Message) << Label;
}
