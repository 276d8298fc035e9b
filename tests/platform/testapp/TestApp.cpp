/*
 * Answers scripting requests at three levels: application, shelf and book. A request is first
 * routed by the ResolveSpecifier overrides, where ResolveChild picks a child and pops the
 * specifier that named it; the handler finally returned then serves it in MessageReceived. Both
 * steps look the current specifier up in the same property table, so a handler that returns itself
 * must leave that specifier in place. For Title of Book 1 of Shelf "Fiction", the application pops
 * Shelf, the shelf pops Book, and the book named Emma matches Title.
 */
#include "TestApp.h"

#include <cstring>

#include "app/PropertyInfo.h"

namespace {

// These values sit in the table rows below and come back through FindMatch's row argument, so the
// handlers branch on them and not on the property's name.
enum BookProperty : uint32 { BP_TITLE, BP_PAGES };
enum ShelfProperty : uint32 { SP_BOOK, SP_NAME, SP_BOOK_COUNT };
enum AppProperty : uint32 { AP_SHELF, AP_GREETING, AP_PULSES, AP_ECHO, AP_BIG, AP_BROKEN,
                            AP_POST, AP_SELF_REPLY, AP_SILENT, AP_STASH, AP_RELEASE };

const property_info kBookProperties[] = {
    {"Title", {B_GET_PROPERTY, B_SET_PROPERTY}, {B_DIRECT_SPECIFIER}, "The book's title.", BP_TITLE,
     {B_STRING_TYPE}, {}, {}},
    {"Pages", {B_GET_PROPERTY}, {B_DIRECT_SPECIFIER}, "How many pages.", BP_PAGES, {B_INT32_TYPE}, {}, {}},
    {},
};

// Book has two rows because its forms mean different things: by index or name it leads on to a
// child, while a direct count is answered by the shelf itself. The first row lists no commands, so
// it matches whatever is asked of the book further down.
const property_info kShelfProperties[] = {
    {"Book", {}, {B_INDEX_SPECIFIER, B_NAME_SPECIFIER}, "A book on the shelf.", SP_BOOK, {}, {}, {}},
    {"Name", {B_GET_PROPERTY}, {B_DIRECT_SPECIFIER}, "The shelf's name.", SP_NAME, {B_STRING_TYPE}, {}, {}},
    {"Book", {B_COUNT_PROPERTIES}, {B_DIRECT_SPECIFIER}, "How many books.", SP_BOOK_COUNT,
     {B_INT32_TYPE}, {}, {}},
    {},
};

const property_info kAppProperties[] = {
    {"Shelf", {}, {B_INDEX_SPECIFIER, B_NAME_SPECIFIER}, "A shelf.", AP_SHELF, {}, {}, {}},
    {"Greeting", {B_GET_PROPERTY, B_SET_PROPERTY}, {B_DIRECT_SPECIFIER}, "A text to read and change.",
     AP_GREETING, {B_STRING_TYPE}, {}, {}},
    {"Pulses", {B_GET_PROPERTY}, {B_DIRECT_SPECIFIER}, "Pulses so far.", AP_PULSES, {B_INT32_TYPE}, {}, {}},
    {"Echo", {B_EXECUTE_PROPERTY}, {B_DIRECT_SPECIFIER}, "Answers with the request itself.", AP_ECHO,
     {B_MESSAGE_TYPE}, {}, {}},
    {"Big", {B_GET_PROPERTY}, {B_DIRECT_SPECIFIER}, "A string of \"data\" bytes, sent with a 300 ms time-out.",
     AP_BIG, {B_STRING_TYPE}, {}, {}},
    {"Broken", {}, {B_DIRECT_SPECIFIER, B_NAME_SPECIFIER}, "Its resolver always fails.", AP_BROKEN, {}, {}, {}},
    {"Post", {B_EXECUTE_PROPERTY}, {B_DIRECT_SPECIFIER}, "Posts a get of Greeting to itself.", AP_POST,
     {}, {}, {}},
    {"SelfReply", {B_GET_PROPERTY}, {B_DIRECT_SPECIFIER}, "The last reply to a posted request.",
     AP_SELF_REPLY, {B_MESSAGE_TYPE}, {}, {}},
    {"Silent", {B_EXECUTE_PROPERTY}, {B_DIRECT_SPECIFIER}, "Never answers.", AP_SILENT, {}, {}, {}},
    {"Stash", {B_EXECUTE_PROPERTY}, {B_DIRECT_SPECIFIER}, "Keeps the request unanswered.", AP_STASH,
     {}, {}, {}},
    {"Release", {B_EXECUTE_PROPERTY}, {B_DIRECT_SPECIFIER}, "Answers the kept request.", AP_RELEASE,
     {}, {}, {}},
    {},
};

const value_info kAppValues[] = {
    {"shelve", 0x53484C56 /* 'SHLV' */, B_COMMAND_KIND, "Files a book.", 0, {}},
    {},
};

// The row of table that the message's current specifier asks for, or -1.
int32 MatchRow(const property_info* table, BMessage* message, uint32* row) {
  int32 index = -1;
  BMessage specifier;
  int32 form = 0;
  const char* property = nullptr;
  // A message without a current specifier also gives -1, which makes the callers pass it on to
  // their base class.
  if (message->GetCurrentSpecifier(&index, &specifier, &form, &property) != B_OK) return -1;
  return BPropertyInfo(table).FindMatch(message, index, &specifier, form, property, row);
}

void ReplyError(BMessage* message, status_t error, const char* text) {
  BMessage reply(B_REPLY);
  reply.AddInt32("error", error);
  reply.AddString("message", text);
  message->SendReply(&reply);
}

// Resolves an index or name specifier against a list of handlers.
template <typename List>
BHandler* ResolveChild(const List& children, BMessage* message, BMessage* specifier, int32 what) {
  BHandler* found = nullptr;
  int32 position = -1;
  const char* name = nullptr;
  if (what == B_INDEX_SPECIFIER && specifier->FindInt32("index", &position) == B_OK) {
    if (position >= 0 && position < static_cast<int32>(children.size())) found = children[position].get();
  } else if (what == B_NAME_SPECIFIER && specifier->FindString("name", &name) == B_OK) {
    for (const auto& child : children)
      if (std::strcmp(child->Name(), name) == 0) found = child.get();
  }
  if (found == nullptr) {
    // The error is answered here, so a null result tells the caller that nothing more is to be
    // sent.
    reply_not_understood(message, what == B_INDEX_SPECIFIER ? B_BAD_INDEX : B_NAME_NOT_FOUND,
                         "no such item");
    return nullptr;
  }
  // Popping makes the next specifier current for the child; without it the child would look up the
  // one that named itself. A failed search leaves the message's specifiers alone.
  message->PopSpecifier();
  return found;
}

}  // namespace

// --- Book ------------------------------------------------------------------

Book::Book(const char* name, const char* title, int32 pages)
    : BHandler(name), m_Title(title), m_Pages(pages) {}

void Book::MessageReceived(BMessage* message) {
  uint32 row = 0;
  if (MatchRow(kBookProperties, message, &row) < 0) {
    BHandler::MessageReceived(message);
    return;
  }
  BMessage reply(B_REPLY);
  const char* title = nullptr;
  // The order matters: a get is taken first, then a set that carries a string, so the third branch
  // is left with a Title set lacking one. The table allows Pages only a get, which is why the last
  // branch needs no test of the command.
  if (row == BP_TITLE && message->what == B_GET_PROPERTY) {
    reply.AddString("result", m_Title.c_str());
  } else if (row == BP_TITLE && message->FindString("data", &title) == B_OK) {
    m_Title = title;
  } else if (row == BP_TITLE) {
    ReplyError(message, B_BAD_VALUE, "Title needs a string in \"data\"");
    return;
  } else {
    reply.AddInt32("result", m_Pages);
  }
  message->SendReply(&reply);
}

BHandler* Book::ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier, int32 what,
                                 const char* property) {
  // Returning this without popping keeps the specifier current, so MatchRow finds the same row
  // again in MessageReceived.
  if (BPropertyInfo(kBookProperties).FindMatch(message, index, specifier, what, property) >= 0)
    return this;
  return BHandler::ResolveSpecifier(message, index, specifier, what, property);
}

status_t Book::GetSupportedSuites(BMessage* data) {
  data->AddString("suites", "suite/x-vnd.test-book");
  add_property_info(data, "messages", BPropertyInfo(kBookProperties));
  return BHandler::GetSupportedSuites(data);
}

// --- Shelf -----------------------------------------------------------------

Shelf::Shelf(const char* name) : BHandler(name) {}

void Shelf::AddBook(std::unique_ptr<Book> book) { m_Books.push_back(std::move(book)); }

// Books added after this call are not handed to the looper, so a shelf is filled first. The looper
// gets plain pointers; the shelf goes on owning its books.
void Shelf::JoinLooper(BLooper* looper) {
  looper->AddHandler(this);
  for (const auto& book : m_Books) looper->AddHandler(book.get());
}

void Shelf::MessageReceived(BMessage* message) {
  uint32 row = 0;
  // A single book is picked in ResolveSpecifier, so its row is not the shelf's to answer and goes
  // to the base class.
  if (MatchRow(kShelfProperties, message, &row) < 0 || row == SP_BOOK) {
    BHandler::MessageReceived(message);
    return;
  }
  BMessage reply(B_REPLY);
  if (row == SP_NAME)
    reply.AddString("result", Name());
  else
    reply.AddInt32("result", static_cast<int32>(m_Books.size()));
  message->SendReply(&reply);
}

BHandler* Shelf::ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier, int32 what,
                                  const char* property) {
  uint32 row = 0;
  if (BPropertyInfo(kShelfProperties).FindMatch(message, index, specifier, what, property, &row) < 0)
    return BHandler::ResolveSpecifier(message, index, specifier, what, property);
  if (row == SP_BOOK) return ResolveChild(m_Books, message, specifier, what);
  return this;
}

status_t Shelf::GetSupportedSuites(BMessage* data) {
  data->AddString("suites", "suite/x-vnd.test-shelf");
  add_property_info(data, "messages", BPropertyInfo(kShelfProperties));
  return BHandler::GetSupportedSuites(data);
}

// --- TestApp ---------------------------------------------------------------

TestApp::TestApp(bigtime_t pulseRate)
    : BApplication("application/kalvane"), m_InitialPulseRate(pulseRate) {
  auto fiction = std::make_unique<Shelf>("Fiction");
  fiction->AddBook(std::make_unique<Book>("Dune", "Dune", 412));
  fiction->AddBook(std::make_unique<Book>("Emma", "Emma", 474));
  auto poetry = std::make_unique<Shelf>("Poetry");
  poetry->AddBook(std::make_unique<Book>("Odes", "Odes", 90));
  m_Shelves.push_back(std::move(fiction));
  m_Shelves.push_back(std::move(poetry));
  for (const auto& shelf : m_Shelves) shelf->JoinLooper(this);
}

void TestApp::ReadyToRun() {
  ++m_ReadyToRunCalls;
  SetPulseRate(m_InitialPulseRate);
}

void TestApp::Pulse() { ++m_Pulses; }

void TestApp::AboutRequested() {
  ++m_AboutRequests;
  BApplication::AboutRequested();
}

void TestApp::DispatchMessage(BMessage* message, BHandler* target) {
  // Looked at before the base class acts on the request, so it is counted whatever comes of it; a
  // missing "_shutdown_" reads as false.
  if (message->what == B_QUIT_REQUESTED) {
    ++m_QuitRequests;
    m_LastQuitWasShutdown = message->GetBool("_shutdown_", false);
  }
  BApplication::DispatchMessage(message, target);
}

void TestApp::MessageReceived(BMessage* message) {
  // Tested before the table, since an answer names no property to match and would otherwise end in
  // the base class.
  if (message->what == B_REPLY) {  // the answer to a request posted to ourselves
    ++m_RepliesToSelf;
    m_LastReplyToSelf = *message;
    return;
  }
  uint32 row = 0;
  if (MatchRow(kAppProperties, message, &row) < 0) {
    BApplication::MessageReceived(message);
    return;
  }
  BMessage reply(B_REPLY);
  const char* text = nullptr;
  switch (row) {
    case AP_GREETING:
      if (message->what == B_GET_PROPERTY) {
        reply.AddString("result", m_Greeting.c_str());
      } else if (message->FindString("data", &text) == B_OK) {
        m_Greeting = text;
      } else {
        ReplyError(message, B_BAD_VALUE, "Greeting needs a string in \"data\"");
        return;
      }
      break;
    case AP_PULSES:
      reply.AddInt32("result", m_Pulses);
      break;
    case AP_ECHO:
      reply.AddMessage("result", message);
      break;
    case AP_BIG: {
      int32 size = message->GetInt32("data", 0);
      // A missing or negative size gives an empty string; the clamp keeps -1 from becoming a huge
      // size_t.
      reply.AddString("result", std::string(static_cast<size_t>(std::max(size, 0)), 'x'));
      // Sent from here because it needs its own time limit, 300000 µs, where the shared SendReply
      // at the end passes none.
      message->SendReply(&reply, this, 300000);
      return;
    }
    case AP_POST: {
      BMessage request(B_GET_PROPERTY);
      request.AddSpecifier("Greeting");
      // This just queues the request: the reply to Post goes out first, and the answer to the get
      // comes back later through the B_REPLY branch above.
      PostMessage(&request);
      break;
    }
    case AP_SELF_REPLY:
      reply.AddMessage("result", &m_LastReplyToSelf);
      break;
    case AP_SILENT:
      return;  // the looper answers B_NO_REPLY
    case AP_STASH:
      // Detaching takes the request over from the looper, which would otherwise be done with it on
      // return. A request kept earlier is destroyed here, unanswered.
      m_Stashed.reset(DetachCurrentMessage());
      return;
    case AP_RELEASE:
      // Has to be read before m_Stashed is reset below.
      reply.AddBool("result", m_Stashed != nullptr);  // whether one was kept
      if (m_Stashed != nullptr) {
        BMessage late(B_REPLY);
        late.AddString("result", "released");
        // The kept request is answered first, with a time-out of 500000 µs, half a second; the
        // reply to Release itself follows after the switch.
        m_Stashed->SendReply(&late, this, 500000);
        m_Stashed.reset();
      }
      break;
    default:
      BApplication::MessageReceived(message);
      return;
  }
  message->SendReply(&reply);
}

BHandler* TestApp::ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier, int32 what,
                                    const char* property) {
  uint32 row = 0;
  if (BPropertyInfo(kAppProperties).FindMatch(message, index, specifier, what, property, &row) < 0)
    return BApplication::ResolveSpecifier(message, index, specifier, what, property);
  if (row == AP_SHELF) return ResolveChild(m_Shelves, message, specifier, what);
  if (row == AP_BROKEN) {
    // Answered with an error before returning null, as ResolveChild does, so the client is not
    // left waiting.
    reply_not_understood(message, B_BAD_VALUE, "Broken never resolves");
    return nullptr;
  }
  return this;
}

status_t TestApp::GetSupportedSuites(BMessage* data) {
  data->AddString("suites", "suite/x-vnd.test-app");
  add_property_info(data, "messages", BPropertyInfo(kAppProperties, kAppValues));
  return BApplication::GetSupportedSuites(data);
}
