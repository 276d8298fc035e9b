// Scripting requests delivered in-process to the test application: the
// specifier walk from the outermost specifier inwards, the standard
// properties of handlers, loopers and applications, and the error replies.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "app/CodeNames.h"
#include "application_fixture.h"

namespace {

// One specifier: a property with nothing (direct), an index or a name.
struct Spec {
  // Name of the property as the request carries it, such as "Title" or "Shelf".
  const char* property;
  // The type held chooses the form: nothing for a direct specifier, an int32 for an index, a
  // string for a name. Left out, as in {"Title"}, it is the direct form.
  std::variant<std::monostate, int32, const char*> key = {};
};

// The request, with specifiers written as hey reads them: innermost first.
BMessage Req(uint32 what, std::vector<Spec> specs) {
  // Specifiers are added in the order listed and resolved from the last one back. {{"Title"},
  // {"Book", "Emma"}, {"Shelf", "Fiction"}} therefore goes to the shelf first, then to the book on
  // it, and asks that book for its title.
  BMessage request(what);
  for (const Spec& spec : specs) {
    if (std::holds_alternative<int32>(spec.key))
      request.AddSpecifier(spec.property, std::get<int32>(spec.key));
    else if (std::holds_alternative<const char*>(spec.key))
      request.AddSpecifier(spec.property, std::get<const char*>(spec.key));
    else
      request.AddSpecifier(spec.property);
  }
  return request;
}

// A request for property of the item counted index from the end of kind.
BMessage ReverseReq(const char* property, const char* kind, int32 index) {
  // The index counts back from the end, starting at 1. With the six handlers of the test
  // application, 1 gives 6 - 1 = 5, the last one, and 7 gives -1, which is out of range. The outer
  // specifier is put together by hand and added whole, after the property, so that it is resolved
  // first.
  BMessage request(B_GET_PROPERTY);
  request.AddSpecifier(property);
  BMessage reverse(B_REVERSE_INDEX_SPECIFIER);
  reverse.AddString("property", kind);
  reverse.AddInt32("index", index);
  request.AddSpecifier(&reverse);
  return request;
}

// Each test gets a new application, so a title or greeting changed in one is not seen by the next.
// The home is declared first and so exists before the application is built and until after it is
// destroyed.
class LooperScripting : public ::testing::Test {
 protected:
  TemporaryHome m_Home;
  TestApp m_App;
  BMessage Send(const BMessage& request) { return Request(&m_App, request); }
};

struct StringCase {
  const char* label;
  BMessage request;
  const char* result;
};

// The same kind of request is answered by different levels: a book, a shelf, the looper's list of
// handlers, or the application itself. Each row must end in B_REPLY as well as the right text,
// since an error reply could carry text too.
TEST_F(LooperScripting, ResolvesThroughTwoLevelsAndStandardProperties) {
  const StringCase cases[] = {
      {"by names", Req(B_GET_PROPERTY, {{"Title"}, {"Book", "Emma"}, {"Shelf", "Fiction"}}), "Emma"},
      {"by indices", Req(B_GET_PROPERTY, {{"Title"}, {"Book", 0}, {"Shelf", 1}}), "Odes"},
      {"own property of the middle level", Req(B_GET_PROPERTY, {{"Name"}, {"Shelf", 1}}), "Poetry"},
      {"handler's InternalName", Req(B_GET_PROPERTY, {{"InternalName"}, {"Shelf", "Fiction"}}), "Fiction"},
      {"looper's Handler by index", Req(B_GET_PROPERTY, {{"InternalName"}, {"Handler", 2}}), "Dune"},
      {"looper's Handler from the end", ReverseReq("InternalName", "Handler", 1), "Odes"},
      {"application's own property", Req(B_GET_PROPERTY, {{"Greeting"}}), "hello"},
  };
  for (const StringCase& c : cases) {
    BMessage reply = Send(c.request);
    EXPECT_EQ(reply.what, B_REPLY) << c.label;
    // The fallback makes a reply without a result fail with readable text instead of a null
    // pointer.
    EXPECT_STREQ(reply.GetString("result", "(none)"), c.result) << c.label;
  }
}

TEST_F(LooperScripting, CountsAndNumbers) {
  EXPECT_EQ(Send(Req(B_GET_PROPERTY, {{"Pages"}, {"Book", "Odes"}, {"Shelf", "Poetry"}})).GetInt32("result", -1), 90);
  // Shelf 0 is "Fiction", and it holds two of the three books.
  EXPECT_EQ(Send(Req(B_COUNT_PROPERTIES, {{"Book"}, {"Shelf", 0}})).GetInt32("result", -1), 2);
  // The looper is its own first handler: itself, two shelves, three books.
  EXPECT_EQ(Send(Req(B_COUNT_PROPERTIES, {{"Handler"}})).GetInt32("result", -1), 6);
  EXPECT_EQ(Send(Req(B_COUNT_PROPERTIES, {{"Looper"}})).GetInt32("result", -1), 1);
}

// The change is made through indices and read back through names, so both ways must arrive at the
// same book.
TEST_F(LooperScripting, SetChangesTheInnermostHandler) {
  // The new value travels in "data", beside the specifiers that say where it goes.
  BMessage set = Req(B_SET_PROPERTY, {{"Title"}, {"Book", 1}, {"Shelf", "Fiction"}});
  set.AddString("data", "Persuasion");
  EXPECT_EQ(Send(set).what, B_REPLY);
  // The book is still found as "Emma" after its title has changed: the name in a specifier is
  // matched against something other than the title.
  EXPECT_STREQ(Send(Req(B_GET_PROPERTY, {{"Title"}, {"Book", "Emma"}, {"Shelf", 0}})).GetString("result"),
               "Persuasion");
}

struct ErrorCase {
  const char* label;
  BMessage request;
  // The code of the reply differs by cause: the request whose specifier has no property gets a
  // B_REPLY carrying an error, the other rows B_MESSAGE_NOT_UNDERSTOOD.
  uint32 what;
  status_t error;
  const char* message;  // null: no "message" field
};

// Rows differ in where the walk fails: at the application, one level down, in a list of items, or
// in a resolver that gives up. The lowest int32 is among the reverse indices because it has no
// positive counterpart, so arithmetic on it must not overflow into a valid index.
TEST_F(LooperScripting, ErrorReplies) {
  BMessage noProperty(B_GET_PROPERTY);
  // A direct specifier with no "property" string, which Req has no way to write.
  BMessage bare(B_DIRECT_SPECIFIER);
  noProperty.AddSpecifier(&bare);
  const ErrorCase cases[] = {
      {"unclaimed at the top", Req(B_GET_PROPERTY, {{"Foo"}}), B_MESSAGE_NOT_UNDERSTOOD,
       B_BAD_SCRIPT_SYNTAX, "Didn't understand the specifier(s)"},
      {"unclaimed one level down", Req(B_GET_PROPERTY, {{"Foo"}, {"Shelf", 0}}),
       B_MESSAGE_NOT_UNDERSTOOD, B_BAD_SCRIPT_SYNTAX, "Didn't understand the specifier(s)"},
      {"unknown name", Req(B_GET_PROPERTY, {{"Title"}, {"Book", "Nope"}, {"Shelf", 0}}),
       B_MESSAGE_NOT_UNDERSTOOD, B_NAME_NOT_FOUND, "no such item"},
      {"handler index out of range", Req(B_GET_PROPERTY, {{"InternalName"}, {"Handler", 99}}),
       B_MESSAGE_NOT_UNDERSTOOD, B_BAD_INDEX, "handler index out of range"},
      {"no window", Req(B_GET_PROPERTY, {{"Title"}, {"Window", 0}}), B_MESSAGE_NOT_UNDERSTOOD,
       B_BAD_INDEX, nullptr},
      {"resolver that fails", Req(B_GET_PROPERTY, {{"Greeting"}, {"Broken"}}),
       B_MESSAGE_NOT_UNDERSTOOD, B_BAD_VALUE, "Broken never resolves"},
      {"specifier without a property", noProperty, B_REPLY, B_BAD_SCRIPT_SYNTAX, nullptr},
      {"handler counted from the end, past the start", ReverseReq("InternalName", "Handler", 7),
       B_MESSAGE_NOT_UNDERSTOOD, B_BAD_INDEX, "handler index out of range"},
      {"handler counted from the end by the lowest int32",
       ReverseReq("InternalName", "Handler", INT32_MIN), B_MESSAGE_NOT_UNDERSTOOD, B_BAD_INDEX,
       "handler index out of range"},
      {"looper counted from the end by the lowest int32",
       ReverseReq("InternalName", "Looper", INT32_MIN), B_MESSAGE_NOT_UNDERSTOOD, B_BAD_INDEX,
       nullptr},
  };
  for (const ErrorCase& c : cases) {
    BMessage reply = Send(c.request);
    EXPECT_EQ(reply.what, c.what) << c.label;
    // The default of 0 equals B_OK, so a reply without an "error" field fails each row.
    EXPECT_EQ(reply.GetInt32("error", 0), c.error) << c.label;
    // A null message leaves the text unchecked in this loop. The "no window" row is such a case,
    // and its text is compared after the loop.
    if (c.message != nullptr) {
      EXPECT_STREQ(reply.GetString("message", "(none)"), c.message) << c.label;
    }
  }
  // The Window failure carries the status text.
  EXPECT_EQ(std::string(Send(Req(B_GET_PROPERTY, {{"Title"}, {"Window", 0}})).GetString("message", "")),
            StatusText(B_BAD_INDEX));
}

// "Broken" is outermost and fails first. If the walk went on after that, the application would
// reach "Greeting" and set it, so the greeting read back must still be "hello".
TEST_F(LooperScripting, FailedResolutionStopsDelivery) {
  BMessage set = Req(B_SET_PROPERTY, {{"Greeting"}, {"Broken"}});
  set.AddString("data", "changed");
  EXPECT_EQ(Send(set).what, B_MESSAGE_NOT_UNDERSTOOD);
  EXPECT_STREQ(Send(Req(B_GET_PROPERTY, {{"Greeting"}})).GetString("result"), "hello");
}

// Each class adds its own suite before passing the request to its base, which would give this
// order; a reader taking the first entry gets the most specific one.
TEST_F(LooperScripting, SuitesListMostDerivedFirst) {
  BMessage reply = Send(BMessage(B_GET_SUPPORTED_SUITES));
  EXPECT_EQ(reply.what, B_REPLY);
  const char* expected[] = {"suite/x-vnd.test-app", "suite/vnd.Be-application",
                            "suite/vnd.Be-looper", "suite/vnd.Be-handler"};
  for (int32 i = 0; i < 4; ++i) {
    std::string suite;
    ASSERT_EQ(reply.FindString("suites", i, &suite), B_OK);
    EXPECT_EQ(suite, expected[i]);
  }
  type_code type = 0;
  int32 count = 0;
  ASSERT_EQ(reply.GetInfo("messages", &type, &count), B_OK);
  EXPECT_EQ(type, B_PROPERTY_INFO_TYPE);
  // One property description for each of the four suites, so the two fields can be read side by
  // side by index.
  EXPECT_EQ(count, 4);
  // Success is stated outright: the default of -1 would show a reply that left the field out.
  EXPECT_EQ(reply.GetInt32("error", -1), B_OK);

  // The request goes through shelf and book, so the suite listed first is the book's and not the
  // application's.
  BMessage bookSuites = Send(Req(B_GET_PROPERTY, {{"Suites"}, {"Book", 0}, {"Shelf", 0}}));
  EXPECT_STREQ(bookSuites.GetString("suites"), "suite/x-vnd.test-book");
  EXPECT_EQ(bookSuites.GetInt32("error", -1), B_OK);
}

// With no specifier there is nothing to walk, and the target answers with a messenger.
TEST_F(LooperScripting, MessengerIsTheDefaultGet) {
  BMessage reply = Send(BMessage(B_GET_PROPERTY));
  type_code type = 0;
  ASSERT_EQ(reply.GetInfo("result", &type), B_OK);
  EXPECT_EQ(type, B_MESSENGER_TYPE);
}

// The handler takes the request without replying, and the sender is told so by B_NO_REPLY instead
// of being left to wait.
TEST_F(LooperScripting, UnansweredRequestGetsNoReply) {
  EXPECT_EQ(Send(Req(B_EXECUTE_PROPERTY, {{"Silent"}})).what, B_NO_REPLY);
}

// Two replies are in play: the one to the test's own request, and the one to a request the
// application posts to itself. The second must come back to the application, which counts it and
// keeps it for "SelfReply".
TEST_F(LooperScripting, ReplyToSelfPostedRequestGoesToTheApplication) {
  EXPECT_EQ(Send(Req(B_EXECUTE_PROPERTY, {{"Post"}})).what, B_REPLY);
  EXPECT_EQ(m_App.m_RepliesToSelf, 1);
  BMessage stored;
  ASSERT_EQ(Send(Req(B_GET_PROPERTY, {{"SelfReply"}})).FindMessage("result", &stored), B_OK);
  EXPECT_EQ(stored.what, B_REPLY);
  // The stored reply answers a request for the greeting, so its result is the application's own
  // text.
  EXPECT_STREQ(stored.GetString("result"), "hello");
}

TEST_F(LooperScripting, PostMessageRules) {
  BLooper other("other");
  BHandler stranger("stranger");
  other.AddHandler(&stranger);
  BMessage message(B_GET_PROPERTY);
  // The handler belongs to another looper, so the message is refused at once and never queued
  // here.
  EXPECT_EQ(m_App.PostMessage(&message, &stranger), B_MISMATCHED_VALUES);
  // The handler is declared after its looper and so is destroyed before it; it has to be taken out
  // first or the looper would keep a dangling pointer.
  other.RemoveHandler(&stranger);

  // A handler removed before its message is dispatched gets nothing.
  BHandler passing("passing");
  // The handler must belong to the application at the time of posting, or the post itself would be
  // refused as above.
  m_App.AddHandler(&passing);
  EXPECT_EQ(m_App.PostMessage(&message, &passing), B_OK);
  m_App.RemoveHandler(&passing);
  // The message still leaves the queue and counts as one, though its handler is no longer there to
  // receive it.
  EXPECT_EQ(m_App.DispatchQueuedMessages(), 1);
}

TEST_F(LooperScripting, QuitAndAboutRequests) {
  // Posting only queues the message. The count is checked after the queue has been dispatched on
  // this thread.
  m_App.PostMessage(B_ABOUT_REQUESTED);
  m_App.DispatchQueuedMessages();
  EXPECT_EQ(m_App.m_AboutRequests, 1);

  BMessage reply = Send(BMessage(B_QUIT_REQUESTED));
  EXPECT_EQ(reply.what, B_REPLY);
  EXPECT_TRUE(reply.GetBool("result", false));
  // The loop runs on the test's own thread here, so the id in the reply must be the caller's.
  EXPECT_EQ(reply.GetInt32("thread", 0), gettid());
}

// The list of suites can be asked for by property or by message code. Both paths call the same
// virtual method, so a failure in an override has to reach the sender either way.
TEST(HandlerSuites, BothSuitesRequestsCarryTheStatusOfGetSupportedSuites) {
  class Failing : public BHandler {
   public:
    status_t GetSupportedSuites(BMessage*) override { return B_NO_MEMORY; }
  } handler;
  // The looper is declared after the handler and is therefore destroyed first, while the handler
  // it knows still exists.
  BLooper looper("suites");
  looper.AddHandler(&handler);
  BMessage property(B_GET_PROPERTY);
  property.AddSpecifier("Suites");
  for (BMessage request : {property, BMessage(B_GET_SUPPORTED_SUITES)}) {
    BMessage reply;
    ASSERT_EQ(BMessenger(&handler).SendMessage(&request, &reply), B_OK);
    EXPECT_EQ(reply.GetInt32("error", 0), B_NO_MEMORY) << code_display_name(request.what);
  }
}

// A looper that waited for its own reply would wait for ever, because the thread that should
// dispatch the request is the one waiting. The status is kept in a member, as it arises inside the
// dispatch and is checked after it.
TEST(Messenger, SendingFromInsideTheLoopIsRefused) {
  TemporaryHome home;
  class Probe : public BApplication {
   public:
    Probe() : BApplication("application/x-probe") {}
    status_t m_Status = B_OK;
    void MessageReceived(BMessage* message) override {
      BMessage request(B_GET_PROPERTY), reply;
      m_Status = BMessenger(this).SendMessage(&request, &reply);
      BApplication::MessageReceived(message);
    }
  } probe;
  probe.PostMessage(0x74657374);
  probe.DispatchQueuedMessages();
  EXPECT_EQ(probe.m_Status, B_MESSAGE_TO_SELF);
}


// Each resolver is given the specifier as the request holds it, whichever
// way the looper reads it, even after an earlier resolver changed the one
// it was given.
TEST(LooperResolution, ResolversGetTheSpecifierAsSentAndMayChangeIt) {
  // Notes what it was given, then changes it in one of three ways, so that a specifier reused for
  // a later request would show the change.
  class Scribbler : public BHandler {
   public:
    Scribbler() : BHandler("scribbler") {}
    std::string m_Seen;
    int m_Scribbles = 0;
    BHandler* ResolveSpecifier(BMessage* message, int32, BMessage* specifier, int32 what,
                               const char* property) override {
      // The note has to be taken before the change below, or the handler would record its own
      // scribble.
      m_Seen = specifier->ToString() + " " + std::to_string(what) + " " + property;
      // The three changes take turns: a new field, a second value in "property", and another code.
      // Twelve requests give each of them four turns.
      switch (m_Scribbles++ % 3) {
        case 0: specifier->AddInt32("scribbled", 1); break;
        case 1: specifier->AddString("property", "Scribbled"); break;
        default: specifier->what = 0;
      }
      message->PopSpecifier();
      return this;
    }
  } handler;
  BLooper looper("resolution");
  looper.AddHandler(&handler);

  // One specifier has a field beyond the usual. The other ends with the fields of a plain one, but
  // once had specifiers of its own that were removed again.
  BMessage withExtra(B_DIRECT_SPECIFIER), ownSpecifiers(B_DIRECT_SPECIFIER);
  withExtra.AddString("property", "Name");
  withExtra.AddInt32("extra", 7);
  ownSpecifiers.AddSpecifier("Name");
  ownSpecifiers.RemoveName("specifiers");
  ownSpecifiers.AddString("property", "Name");
  BMessage plain(B_DIRECT_SPECIFIER), indexed(B_INDEX_SPECIFIER);
  plain.AddString("property", "Name");
  indexed.AddString("property", "Name");
  indexed.AddInt32("index", 2);
  // Text kept from a shorter name would show here, and leftovers of this one in the plain
  // specifier sent next.
  BMessage longer(B_DIRECT_SPECIFIER);
  longer.AddString("property", "A much longer property name than the last");
  // The first three plain specifiers meet the three changes in turn, and the fourth shows that the
  // last of them left no trace. Plain ones return between and after the unusual shapes, so a
  // change of shape is tested in both directions.
  const BMessage* specifiers[] = {&plain, &plain, &plain,         &plain,  &withExtra,
                                  &plain, &plain, &ownSpecifiers, &longer, &plain, &indexed, &plain};
  for (const BMessage* specifier : specifiers) {
    BMessage request(B_GET_PROPERTY), reply;
    request.AddSpecifier(specifier);
    BMessage sent;
    // The expected text comes from the specifier as the request holds it, read back before
    // sending.
    ASSERT_EQ(request.FindMessage("specifiers", &sent), B_OK);
    ASSERT_EQ(BMessenger(&handler).SendMessage(&request, &reply), B_OK);
    EXPECT_EQ(handler.m_Seen, sent.ToString() + " " + std::to_string(sent.what) + " " +
                                  sent.GetString("property"));
  }
}

}  // namespace
