// Archiving through the factory registry, handler archives, and the
// resources built into the binary.
#include <gtest/gtest.h>

#include "app/Application.h"
#include "app/Handler.h"
#include "app/Resources.h"

// At file scope, so its archive's "class" is plainly "Gadget".
class Gadget : public BHandler {
 public:
  explicit Gadget(BMessage* archive) : BHandler(archive) {}
  explicit Gadget(const char* name) : BHandler(name) {}
  // Returns null for an archive of another class; otherwise the caller owns the new object.
  static BArchivable* Instantiate(BMessage* archive) {
    if (!validate_instantiation(archive, "Gadget")) return nullptr;
    return new Gadget(archive);
  }
};

namespace {

// Runs during static initialization, before the tests start, so instantiate_object can find
// "Gadget" by name. The result is kept for a test to assert.
const bool g_GadgetRegistered = register_instantiation_func("Gadget", Gadget::Instantiate);

TEST(Archive, HandlerArchiveRoundTrip) {
  ASSERT_TRUE(g_GadgetRegistered);
  Gadget original("knob");
  BMessage archive(B_ARCHIVED_OBJECT);
  ASSERT_EQ(original.Archive(&archive), B_OK);
  EXPECT_STREQ(archive.GetString("class"), "Gadget");
  EXPECT_STREQ(archive.GetString("_name"), "knob");

  // The object comes back as a plain BArchivable pointer, so the unique_ptr takes ownership and
  // the cast proves which class was made.
  std::unique_ptr<BArchivable> copy(instantiate_object(&archive));
  auto* gadget = dynamic_cast<Gadget*>(copy.get());
  ASSERT_NE(gadget, nullptr);
  EXPECT_STREQ(gadget->Name(), "knob");
}

TEST(Archive, UnnamedHandlerHasNoNameField) {
  BHandler handler;
  BMessage archive;
  ASSERT_EQ(handler.Archive(&archive), B_OK);
  EXPECT_STREQ(archive.GetString("class"), "BHandler");
  EXPECT_FALSE(archive.HasString("_name"));
}

TEST(Archive, InstantiationNeedsARegisteredClass) {
  BMessage unknown;
  unknown.AddString("class", "NoSuchClass");
  // Here "class" exists but is an int32, which must count as no class name.
  BMessage wrongType;
  wrongType.AddInt32("class", 5);
  BMessage layered;  // older archives list every class, the most derived last
  layered.AddString("class", "BHandler");
  layered.AddString("class", "Gadget");
  EXPECT_EQ(instantiate_object(&unknown), nullptr);
  EXPECT_EQ(instantiate_object(&wrongType), nullptr);
  BMessage empty;
  EXPECT_EQ(instantiate_object(&empty), nullptr);
  EXPECT_EQ(instantiate_object(nullptr), nullptr);
  // With "BHandler" first and "Gadget" second, the last name picks the factory.
  std::unique_ptr<BArchivable> object(instantiate_object(&layered));
  EXPECT_NE(dynamic_cast<Gadget*>(object.get()), nullptr);

  // Validation is wider than instantiation: a match with any listed class is enough, so the base
  // class passes too.
  EXPECT_TRUE(validate_instantiation(&layered, "BHandler"));
  EXPECT_FALSE(validate_instantiation(&unknown, "Gadget"));
  EXPECT_FALSE(validate_instantiation(nullptr, "Gadget"));
}

TEST(Resources, RegisteredBlobsAreFoundByTypeAndName) {
  // LoadResource hands back the registered pointer itself, not a copy, so the blob has to outlive
  // this test and is static.
  static const char kBlob[] = "flattened bytes";
  ASSERT_TRUE(register_resource(B_MESSAGE_TYPE, "Models", kBlob, sizeof kBlob));
  size_t size = 0;
  const void* data = BApplication::AppResources()->LoadResource(B_MESSAGE_TYPE, "Models", &size);
  EXPECT_EQ(data, kBlob);
  // The size is 16: fifteen characters and the closing NUL, as sizeof counted them on
  // registration.
  EXPECT_EQ(size, sizeof kBlob);
  EXPECT_EQ(BApplication::AppResources()->LoadResource(B_STRING_TYPE, "Models", &size), nullptr);
  EXPECT_EQ(BApplication::AppResources()->LoadResource(B_MESSAGE_TYPE, "Other", &size), nullptr);
}

}  // namespace
