// Build-time generator of the built-in Models resource. Archives each Model
// of BuiltInModelTable.h as a Command, gathers them under "ModelList" in one
// 'QKLV' message, flattens it and writes a C++ source that holds the bytes
// and registers them as the resource 'MSGG' "Models".
//
// Usage: MakeBuiltInModels OUTPUT.cpp

#include <cstdio>
#include <string>

#include "app/AppDefs.h"
#include "app/Message.h"
#include "app/SettingsFormat.h"
#include "support/TypeConstants.h"
#include "tools/build/BuiltInModelTable.h"

namespace {

// One UserData entry: its key and its first value.
BMessage UserDataEntry(const char* Key, const char* Value) {
  BMessage Entry(B_SIMPLE_DATA);
  Entry.AddString("key", Key);
  Entry.AddString("result", Value);
  return Entry;
}

BMessage ArchiveField(const BuiltInFieldSpec& Spec) {
  BMessage Archive(B_ARCHIVED_OBJECT);
  Archive.AddString("class", "Field");
  Archive.AddString("_name", Spec.Name);
  if (Spec.Description != nullptr) {
    BMessage Description = UserDataEntry("Description", Spec.Description);
    Archive.AddMessage("UserData", &Description);
  }
  Archive.AddString("Value", Spec.Value);
  return Archive;
}

// The archived-Command layout: class, name, UserData in key order, the
// three flags, Template, Trigger, then the Fields.
BMessage ArchiveModel(const BuiltInModelSpec& Spec) {
  BMessage Archive(B_ARCHIVED_OBJECT);
  Archive.AddString("class", "Command");
  Archive.AddString("_name", Spec.Name);

  BMessage Description = UserDataEntry("Description", Spec.Description);
  Archive.AddMessage("UserData", &Description);
  BMessage OriginalModel = UserDataEntry("Original Model", Spec.Name);
  OriginalModel.AddString("result", Spec.Version);
  Archive.AddMessage("UserData", &OriginalModel);

  Archive.AddBool("Disabled", false);
  Archive.AddBool("LogFileEnabled", false);
  Archive.AddBool("Subsidiary", false);
  Archive.AddString("Template", Spec.Template);
  Archive.AddString("Trigger", Spec.Trigger);
  for (const BuiltInFieldSpec& FieldSpec : Spec.Fields) {
    BMessage FieldArchive = ArchiveField(FieldSpec);
    Archive.AddMessage("FieldList", &FieldArchive);
  }
  return Archive;
}

std::string SourceText(const std::string& Bytes) {
  std::string Text =
      "// Generated when the program is built, from tools/build/BuiltInModelTable.h.\n"
      "// Do not edit.\n"
      "#include \"app/BuiltInModels.h\"\n"
      "#include \"app/Resources.h\"\n"
      "#include \"support/TypeConstants.h\"\n"
      "\n"
      "namespace {\n"
      "const unsigned char kBuiltInModelsBytes[] = {";
  char Buffer[8];
  for (size_t Index = 0; Index < Bytes.size(); Index++) {
    if (Index % 16 == 0) Text += "\n   ";
    snprintf(Buffer, sizeof Buffer, " 0x%02x,", static_cast<unsigned char>(Bytes[Index]));
    Text += Buffer;
  }
  Text +=
      "\n};\n"
      "}  // namespace\n"
      "\n"
      "const bool g_BuiltInModelsRegistered = register_resource(\n"
      "    B_MESSAGE_TYPE, \"Models\", kBuiltInModelsBytes, sizeof kBuiltInModelsBytes);\n";
  return Text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
    return 2;
  }
  BMessage Resource(kSettingsWhatCode);
  for (const BuiltInModelSpec& Spec : kBuiltInModels) {
    BMessage Model = ArchiveModel(Spec);
    if (Resource.AddMessage(kModelListFieldName, &Model) != B_OK) {
      fprintf(stderr, "%s: can't add the Model \"%s\"\n", argv[0], Spec.Name);
      return 1;
    }
  }
  std::string Bytes;
  status_t Status = Resource.Flatten(&Bytes);
  if (Status != B_OK) {
    fprintf(stderr, "%s: can't flatten the Models (status %d)\n", argv[0], Status);
    return 1;
  }
  std::string Text = SourceText(Bytes);
  FILE* Output = fopen(argv[1], "w");
  if (Output == nullptr) {
    perror(argv[1]);
    return 1;
  }
  bool Written = fwrite(Text.data(), 1, Text.size(), Output) == Text.size();
  if (fclose(Output) != 0 || !Written) {
    perror(argv[1]);
    return 1;
  }
  return 0;
}
