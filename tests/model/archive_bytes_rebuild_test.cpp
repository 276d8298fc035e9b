// Rebuilding straight from an archive's bytes makes what reading the
// archive into a message and instantiating it makes, down to the serial
// and token of every object and what the rebuild notes; archives it is
// unsure of are left alone, untouched.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/MessageFieldSpans.h"
#include "app/MessageReader.h"
#include "app/settings_foreign_format.h"
#include "model/ArchiveBytesRebuild.h"
#include "model/Command.h"
#include "model/RebuildNotes.h"

namespace {

// Rebuilds each archive twice, once through a BMessage and once straight from its bytes, and
// compares the two as lists of text lines. Outcome wraps either way: it takes serials and tokens
// before and after, collects the rebuild notes, and has Describe write out the objects made. Since
// both ways run in one process and draw on the same counters, numbers are compared as differences,
// not as they stand. Cases supplies the archives, each with the answer expected from
// RebuildFromArchiveBytes.
std::string Flattened(const BMessage& Message) {
  std::string Bytes;
  EXPECT_EQ(Message.Flatten(&Bytes), B_OK);
  return Bytes;
}

// The serial and the token that come next, each taken to be seen.
struct Counters {
  // Reading the counter uses up a serial, so each Counters made moves the next one on by one.
  int32 Serial = GetNextSerialNumber();
  // The handler lives only for this expression; it is made to draw the next token.
  int32 Token = BHandler().Token();
};

// Every object of a rebuild: its class, name, serial and token, each
// relative to those of the object made first (the rebuilt object), and
// the archive of what was kept.
void Describe(const BArchivable* Object, const Counters& First, std::vector<std::string>* Lines) {
  auto Line = [&](const char* Class, const BaseChangeScriptable& Each) {
    Lines->push_back(std::string(Class) + " " + Each.Name() + " serial " +
                     std::to_string(Each.GetSerial() - First.Serial) + " token " +
                     std::to_string(Each.Token() - First.Token));
  };
  // Field and Command are tried by dynamic_cast, so a null Object falls through both to the last
  // branch and is noted as "nothing".
  if (const Field* FieldPntr = dynamic_cast<const Field*>(Object)) {
    Line("Field", *FieldPntr);
  } else if (const Command* CommandPntr = dynamic_cast<const Command*>(Object)) {
    Line("Command", *CommandPntr);
    // The type is listed on its own because the archive holds the Trigger's text, from which a
    // rebuild works the type out.
    Lines->push_back("trigger type " + std::to_string(CommandPntr->m_TriggerType));
    for (auto& [Name, FieldPntr] : CommandPntr->m_FieldMap) Describe(FieldPntr, First, Lines);
    for (const Command* ChildPntr : CommandPntr->m_CommandChildren) {
      // The link upwards is checked here, as a wrong parent would not show in the lines compared.
      EXPECT_EQ(ChildPntr->m_CommandParent, CommandPntr);
      Describe(ChildPntr, First, Lines);
    }
  } else {
    Lines->push_back(Object == nullptr ? "nothing" : "another class");
    return;
  }
  // The bytes are compared as well, so a difference in a stored value shows even where names and
  // numbers agree.
  BMessage Archive(B_ARCHIVED_OBJECT);
  EXPECT_EQ(Object->Archive(&Archive, true), B_OK);
  Lines->push_back(Flattened(Archive));
}

// What a rebuild left: the objects, then what the notes hold and the
// serials and tokens it took.
template <typename RebuildFunction>
std::vector<std::string> Outcome(RebuildFunction Rebuild) {
  // Must be taken before the rebuild; the token noted and the counts taken are measured from here.
  const Counters Before;
  RebuildNotes Notes;
  std::unique_ptr<BArchivable> Object;
  {
    // The inner block ends the noting before the next Counters and Describe run, so that nothing
    // they do can enter the notes.
    NotingRebuilds Noting(&Notes);
    Rebuild(&Object);
  }
  // Taken before Describe, so that archiving the objects for comparison cannot add to the counts.
  // This reading uses one serial and one token itself, so a rebuild that makes nothing is shown as
  // having taken 1 of each.
  const Counters After;
  // Used as it stands when no Field or Command came out. Otherwise the numbers of the rebuilt
  // object replace it, which puts that object at serial 0 and token 0.
  Counters First = Before;
  if (const BaseChangeScriptable* Made = dynamic_cast<const BaseChangeScriptable*>(Object.get()))
    First = {Made->GetSerial(), Made->Token()};
  std::vector<std::string> Lines;
  Describe(Object.get(), First, &Lines);
  std::string Noted = "made " + std::to_string(Notes.Made);
  // The first token is given only if something was made. It is measured from Before, not from the
  // rebuilt object, so tokens used up ahead of the first object show.
  if (Notes.Made > 0) Noted += ", first token " + std::to_string(Notes.FirstToken - Before.Token);
  Lines.push_back(Noted);
  Lines.push_back("took " + std::to_string(After.Serial - Before.Serial) + " serials, " +
                  std::to_string(After.Token - Before.Token) + " tokens");
  return Lines;
}

// The way that sets the standard. If the bytes cannot be read, the pointer stays empty and the
// outcome is "nothing".
std::vector<std::string> ByMessage(const std::string& Bytes) {
  return Outcome([&](std::unique_ptr<BArchivable>* ObjectPntr) {
    BMessage Archive;
    if (BMessageReader::ReadInto(&Archive, Bytes.data(), Bytes.size(),
                                 BMessageReader::kNestedAlreadyRead) == B_OK)
      ObjectPntr->reset(instantiate_object(&Archive));
  });
}

BMessage CommandArchive(const char* Name) {
  BMessage Archive(B_ARCHIVED_OBJECT);
  Archive.AddString("class", "Command");
  Archive.AddString("_name", Name);
  return Archive;
}

BMessage FieldArchive(const char* Name, const char* Value) {
  BMessage Archive(B_ARCHIVED_OBJECT);
  Archive.AddString("class", "Field");
  Archive.AddString("_name", Name);
  Archive.AddString("Value", Value);
  return Archive;
}

BMessage UserDataEntry(const char* Key) {
  BMessage Entry(B_SIMPLE_DATA);
  // A null Key leaves the field out altogether, while "" adds an empty key; the UserData case
  // needs both.
  if (Key != nullptr) Entry.AddString("key", Key);
  return Entry;
}

// A library's Command, with Fields, UserData and a subsidiary child.
BMessage LibraryArchive() {
  Command Made("Backup");
  Made.m_Template = "cp Options Source Destination";
  Made.m_Trigger = "* * * * *";
  Made.m_LogFileEnabled = true;
  Made.UserDataAddString("Comment", "Copies the photographs");
  // The names are not added in alphabetical order, and each Field has UserData of its own, so
  // entries below the top level are covered too.
  for (const char* Name : {"Source", "Destination", "Options"}) {
    Field* FieldPntr = new Field(Name);
    FieldPntr->m_Value = std::string("the ") + Name;
    FieldPntr->UserDataAddString("Hint", "Where the files are");
    Made.InternalAddField(FieldPntr);
  }
  Command* Child = new Command("Backup.001");
  // A deep archive holds only subsidiary children; without this the Command would be archived with
  // no ChildList.
  Child->m_Subsidiary = true;
  Child->m_Trigger = "Backup";
  Made.m_CommandChildren.push_back(Child);
  BMessage Archive(B_ARCHIVED_OBJECT);
  // The true asks for the deep form, which takes the children along.
  EXPECT_EQ(Made.Archive(&Archive, true), B_OK);
  return Archive;
}

struct Case {
  const char* Name;
  std::string Bytes;
  // The answer expected from RebuildFromArchiveBytes. False does not mean a useless archive: a
  // family nested too deep for the direct way can still be rebuilt through a message.
  bool Sure;
};

std::vector<Case> Cases() {
  std::vector<Case> Table;
  // Flattens once, so that both ways start from the same bytes.
  auto Add = [&](const char* Name, const BMessage& Archive, bool Sure) {
    Table.push_back({Name, Flattened(Archive), Sure});
  };
  Add("a library's Command", LibraryArchive(), true);
  // Being sure promises no object, only the same outcome as the message way, here for an archive
  // that names no class.
  Add("no fields at all", BMessage(B_ARCHIVED_OBJECT), true);
  Add("only the class", [] {
    BMessage Archive(B_ARCHIVED_OBJECT);
    Archive.AddString("class", "Command");
    return Archive;
  }(), true);
  // Each field has a name the Command reads but another type than it expects. Both ways must fall
  // back to the same defaults.
  Add("every field of the wrong type", [] {
    BMessage Archive(B_ARCHIVED_OBJECT);
    Archive.AddString("class", "Command");
    Archive.AddInt32("_name", 7);
    Archive.AddInt32("Disabled", 1);
    Archive.AddString("Subsidiary", "yes");
    Archive.AddBool("Template", true);
    Archive.AddInt32("Trigger", 3);
    Archive.AddString("FieldList", "a Field");
    Archive.AddString("UserData", "an entry");
    return Archive;
  }(), true);
  Add("a bool of two bytes, strings of two items", [] {
    BMessage Archive = CommandArchive("Odd");
    // Two bytes stored as one bool item, where a bool normally takes one.
    Archive.AddData("Disabled", B_BOOL_TYPE, "\1\1", 2, true);
    Archive.AddBool("LogFileEnabled", false);
    Archive.AddBool("LogFileEnabled", true);
    Archive.AddString("Template", "first");
    Archive.AddString("Template", "second");
    // The 10 bytes are "cut", a zero, "short" and the literal's closing zero. Both ways have to
    // end the text at the same place.
    Archive.AddData("Trigger", B_STRING_TYPE, "cut\0short", 10, false);
    return Archive;
  }(), true);
  Add("the older \"@Disabled\" Trigger", [] {
    BMessage Archive = CommandArchive("Old");
    // The prefix is in lower case and followed by three blanks. Rebuilding turns it into the
    // disabled flag and leaves "* * * * *" as the Trigger.
    Archive.AddString("Trigger", "@disabled   * * * * *");
    return Archive;
  }(), true);
  // The order of the class names decides. Gadget followed by Command is rebuilt directly; Command
  // followed by Gadget, in the next case, is left to the message way.
  Add("a class of no factory before the Command's", [] {
    BMessage Archive(B_ARCHIVED_OBJECT);
    Archive.AddString("class", "Gadget");
    Archive.AddString("class", "Command");
    Archive.AddString("_name", "Derived");
    return Archive;
  }(), true);
  Add("a class of no factory last", [] {
    BMessage Archive = CommandArchive("Unknown");
    Archive.AddString("class", "Gadget");
    return Archive;
  }(), false);
  Add("a class field of the wrong type", [] {
    BMessage Archive(B_ARCHIVED_OBJECT);
    Archive.AddInt32("class", 1);
    Archive.AddString("_name", "Classless");
    return Archive;
  }(), true);
  Add("a Field alone", FieldArchive("Stray", "value"), true);
  Add("Field lists holding every kind of entry", [] {
    BMessage Archive = CommandArchive("Holder");
    BMessage Valueless(B_ARCHIVED_OBJECT);
    // A Field without a name, whose Value has the wrong type.
    Valueless.AddString("class", "Field");
    Valueless.AddInt32("Value", 3);
    // A Command where a Field belongs, with a Field inside it. It is not kept, but the serials and
    // tokens used over it must still match the message way.
    BMessage Inner = CommandArchive("Inner");
    Inner.AddMessage("FieldList", &Valueless);
    Archive.AddMessage("FieldList", &Inner);
    Archive.AddMessage("FieldList", &Valueless);
    // Two Fields of one name: both ways have to settle on the same one.
    BMessage First = FieldArchive("Twice", "first"), Second = FieldArchive("Twice", "second");
    Archive.AddMessage("FieldList", &First);
    Archive.AddMessage("FieldList", &Second);
    BMessage Empty(B_ARCHIVED_OBJECT);
    Archive.AddMessage("FieldList", &Empty);
    return Archive;
  }(), true);
  Add("child lists holding every kind of entry", [] {
    BMessage Archive = CommandArchive("Parent");
    // Used twice below, under a subsidiary child and under one that is not, so the two can be told
    // apart in how they are handled.
    BMessage Grandchild = CommandArchive("Parent.001.001");
    Grandchild.AddBool("Subsidiary", true);
    BMessage Child = CommandArchive("Parent.001");
    Child.AddBool("Subsidiary", true);
    Child.AddMessage("ChildList", &Grandchild);
    BMessage NotSubsidiary = CommandArchive("Parent.002");
    NotSubsidiary.AddMessage("ChildList", &Grandchild);
    // A Field in a ChildList, the reverse of the Command in a FieldList above.
    BMessage AField = FieldArchive("Lost", "");
    Archive.AddMessage("ChildList", &Child);
    Archive.AddMessage("ChildList", &NotSubsidiary);
    Archive.AddMessage("ChildList", &AField);
    return Archive;
  }(), true);
  Add("UserData of every type, out of order, repeated and keyless", [] {
    BMessage Archive = CommandArchive("Data");
    BMessage Strings = UserDataEntry("Strings");
    Strings.AddString("result", "one");
    Strings.AddString("result", "two");
    BMessage Numbers = UserDataEntry("numbers");
    Numbers.AddInt32("result", 1);
    Numbers.AddInt32("result", -2);
    BMessage Flag = UserDataEntry("Flag");
    Flag.AddBool("result", true);
    BMessage Real = UserDataEntry("Real");
    Real.AddDouble("result", 2.5);
    BMessage Raw = UserDataEntry("Raw");
    // Items of 2 and 3 bytes, hence the false for a fixed size.
    Raw.AddData("result", B_RAW_TYPE, "ab", 2, false);
    Raw.AddData("result", B_RAW_TYPE, "cde", 3, false);
    BMessage Null = UserDataEntry("Null");
    // The same key as "Strings" but for its case, so it repeats that entry; the first one is kept.
    BMessage Again = UserDataEntry("STRINGS");
    Again.AddString("result", "later");
    BMessage Keyless = UserDataEntry(nullptr);
    Keyless.AddString("result", "lost");
    BMessage EmptyKey = UserDataEntry("");
    BMessage KeyOfTheWrongType(B_SIMPLE_DATA);
    KeyOfTheWrongType.AddInt32("key", 1);
    // The order here is the order in the archive. Strings must come before Again for Again to be
    // the repeat.
    for (const BMessage* Entry : {&Strings, &Numbers, &Flag, &Real, &Raw, &Null, &Again, &Keyless,
                                  &EmptyKey, &KeyOfTheWrongType})
      Archive.AddMessage("UserData", Entry);
    BMessage FieldWithData = FieldArchive("Source", "/home");
    FieldWithData.AddMessage("UserData", &Real);
    // Real goes in before Flag, so a Field's own entries are out of order as well.
    FieldWithData.AddMessage("UserData", &Flag);
    Archive.AddMessage("FieldList", &FieldWithData);
    return Archive;
  }(), true);
  // Values of plain types are read directly, but a message as a value makes the direct way
  // decline.
  Add("a UserData value holding a message", [] {
    BMessage Archive = CommandArchive("Nested data");
    BMessage Entry = UserDataEntry("Inner");
    BMessage Inner(B_SIMPLE_DATA);
    Entry.AddMessage("result", &Inner);
    Archive.AddMessage("UserData", &Entry);
    return Archive;
  }(), false);
  // To be sure, the rebuild must have read every message inside the archive. One in a field it
  // does not look at would go unread, so it declines even though the Command does not need that
  // field.
  Add("a message in a Command's field that is not read", [] {
    BMessage Archive = CommandArchive("Extra");
    BMessage Inner(B_SIMPLE_DATA);
    Archive.AddMessage("Extra", &Inner);
    return Archive;
  }(), false);
  Add("a message in a Field's field that is not read", [] {
    BMessage Archive = CommandArchive("Holder");
    BMessage WithExtra = FieldArchive("Source", "/home");
    BMessage Inner(B_SIMPLE_DATA);
    // FieldList means something in a Command but is not read in a Field, so the same name does not
    // help here.
    WithExtra.AddMessage("FieldList", &Inner);
    Archive.AddMessage("FieldList", &WithExtra);
    return Archive;
  }(), false);
  Add("a message in an archive of no class", [] {
    BMessage Archive(B_ARCHIVED_OBJECT);
    BMessage Inner(B_SIMPLE_DATA);
    // With no class named, nothing reads the ChildList, and its message would go unread.
    Archive.AddMessage("ChildList", &Inner);
    return Archive;
  }(), false);
  Add("a UserData entry holding a message beside its value", [] {
    BMessage Archive = CommandArchive("Entry");
    BMessage Entry = UserDataEntry("Note");
    Entry.AddString("result", "kept");
    BMessage Inner(B_SIMPLE_DATA);
    Entry.AddMessage("aside", &Inner);
    Archive.AddMessage("UserData", &Entry);
    return Archive;
  }(), false);
  Add("a family deeper than read directly", [] {
    BMessage Nested = CommandArchive("Level");
    Nested.AddBool("Subsidiary", true);
    // Each turn wraps the family in one more Command, so 20 turns give 21 levels. The case with a
    // grandchild above, three levels deep, is still read directly.
    for (int Level = 0; Level < 20; Level++) {
      BMessage Outer = CommandArchive("Level");
      Outer.AddBool("Subsidiary", true);
      Outer.AddMessage("ChildList", &Nested);
      Nested = Outer;
    }
    return Nested;
  }(), false);

  // Archives written by other machines, whole or only inside.
  const ForeignMessage Foreign =
      ForeignMessage().String("class", {"Command"}).String("_name", {"From afar"});
  // Added without Add, which would flatten a BMessage and so write this platform's own form.
  Table.push_back({"another byte order",
                   ForeignWriter(ForeignFormat::HaikuBigEndian).Flatten(Foreign), false});
  // A Field of another byte order inside: the platform's form of it is as
  // long, so a Command holding that has the same layout around it.
  const std::string ForeignField = ForeignWriter(ForeignFormat::HaikuBigEndian)
                                       .Flatten(ForeignMessage()
                                                    .String("class", {"Field"})
                                                    .String("_name", {"Far"}));
  BMessage Own;
  // Reading the foreign Field and flattening it again gives the platform's form of it, which can
  // then be found inside the Holder's bytes.
  EXPECT_EQ(Own.Unflatten(ForeignField.data(), ForeignField.size()), B_OK);
  BMessage Holder = CommandArchive("Holder");
  Holder.AddMessage("FieldList", &Own);
  std::string HolderBytes = Flattened(Holder);
  const std::string OwnBytes = Flattened(Own);
  const size_t At = HolderBytes.find(OwnBytes);
  EXPECT_NE(At, std::string::npos);
  // Equal lengths are what allows the exchange: any size stored around the Field stays right, and
  // only the inner message is foreign.
  EXPECT_EQ(OwnBytes.size(), ForeignField.size());
  HolderBytes.replace(At, OwnBytes.size(), ForeignField);
  Table.push_back({"a Field of another byte order inside", HolderBytes, false});
  // Plain text, which fails at the outermost level instead of inside.
  Table.push_back({"not a message", "class Command", false});
  return Table;
}

TEST(ArchiveBytesRebuild, MakesWhatTheMessageWayMakesOrLeavesTheArchiveAlone) {
  for (const Case& Each : Cases()) {
    SCOPED_TRACE(Each.Name);
    const std::vector<std::string> Expected = ByMessage(Each.Bytes);
    // Starts as false and is set inside the lambda, since Outcome passes on only the lines.
    bool Sure = false;
    const std::vector<std::string> Direct = Outcome([&](std::unique_ptr<BArchivable>* ObjectPntr) {
      Sure = RebuildFromArchiveBytes(Each.Bytes, ObjectPntr);
    });
    // An unsure answer must leave no trace, so that a caller can still take the message way: no
    // object, nothing noted, and just the one serial and token that Outcome's own second reading
    // uses.
    EXPECT_EQ(Sure, Each.Sure);
    // Sure, it has read every message inside, so the bytes read through.
    if (Sure) {
      // Compared only when sure; for the other archives the message way may well make an object
      // that the direct way does not.
      EXPECT_EQ(Direct, Expected);
      EXPECT_TRUE(ReadsThroughWhereItLies(Each.Bytes, 1));
    }
    else
      EXPECT_EQ(Direct, (std::vector<std::string>{"nothing", "made 0", "took 1 serials, 1 tokens"}));
  }
}

}  // namespace
