/*
 * Runs the verbs that turn Models into JSON text and back. RunModelTextVerb chooses the path by
 * the words it is given. A Model file is unflattened and handed to TextFromModelFile, whereas a
 * Command of the running application is gathered by ArchiveReader, request by request, into one
 * archive that goes to TextFromArchive. A Model of the running application takes that second path
 * too, by way of a scratch Command. Building works the other way round and touches the output only
 * once the whole text has been understood. Failures go to standard error and give exit code 1.
 */
#include "ModelTextVerbs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/AppDefs.h"
#include "kalvanectl/ModelText.h"
#include "Ask.h"

namespace {

// In microseconds, so ten seconds. It bounds a single request; reading one Command sends many of
// them and may take longer altogether.
constexpr bigtime_t kTimeout = 10000000;

int Fail(const std::string& text) {
  fprintf(stderr, "kalvanectl: %s\n", text.c_str());
  return 1;
}

bool Ask(const BMessage& request, const std::vector<Specifier>& specifiers, BMessage* reply,
         std::string* error) {
  return Ask(request, specifiers, kTimeout, reply, error);
}

// Copies every value of a field, whatever its type.
void CopyField(const BMessage& from, const char* name, BMessage* to) {
  // GetInfo is called in two forms because one gives the number of values and the other whether
  // they have a fixed size, which AddData has to be told. A field that is missing leaves the
  // target as it was.
  type_code type = 0;
  int32 count = 0;
  bool fixedSize = true;
  if (from.GetInfo(name, &type, &count) != B_OK) return;
  from.GetInfo(name, &type, &fixedSize);
  for (int32 index = 0; index < count; ++index) {
    const void* data = nullptr;
    ssize_t size = 0;
    if (from.FindData(name, type, index, &data, &size) == B_OK)
      to->AddData(name, type, data, size, fixedSize);
  }
}

// Reads a Command, or a Field of one, through scripting into the archive
// the application would make of it.
class ArchiveReader {
 public:
  // Names starting with shownPrefix's key are shown with its value instead.
  ArchiveReader(std::string hiddenPrefix, std::string shownPrefix)
      : m_hidden(std::move(hiddenPrefix)), m_shown(std::move(shownPrefix)) {}

  // TextFromModelFile later compares the flattened bytes of this archive with one rebuilt from the
  // text. A field added here under another name, type or order than the rebuilt archive has can
  // therefore make the printing fail. The first request that fails ends the reading, with its
  // reason left in error and the archive only partly filled.
  bool Command(const std::string& name, BMessage* archive) {
    std::vector<Specifier> command = {{"Command", name}};
    *archive = BMessage(B_ARCHIVED_OBJECT);
    archive->AddString("class", "Command");
    archive->AddString("_name", Shown(name));
    if (!UserData(command, archive)) return false;
    bool ok = Bool("Disable", command, "Disabled", archive) &&
              Bool("LogFileEnable", command, "LogFileEnabled", archive) &&
              Bool("Subsidiary", command, "Subsidiary", archive);
    std::string templateText, trigger;
    ok = ok && String("Template", command, &templateText) && String("Trigger", command, &trigger);
    if (!ok) return false;
    archive->AddString("Template", templateText);
    // A Trigger can be the name of another Command, so it needs the same renaming as the names
    // themselves; otherwise it would still point at the scratch name.
    archive->AddString("Trigger", Shown(trigger));
    return Fields(command, archive) && Children(command, archive);
  }

  std::string error;

 private:
  // Replaces only a leading match. With "scratch 7" hidden and "Backup" shown, "scratch 7 copy"
  // becomes "Backup copy", while "Other" stays as it is. An empty hidden prefix switches the
  // renaming off, which PrintCommand relies on.
  std::string Shown(const std::string& name) const {
    if (m_hidden.empty() || name.compare(0, m_hidden.size(), m_hidden) != 0) return name;
    return m_shown + name.substr(m_hidden.size());
  }

  // Specifiers run from the innermost outwards, so the property goes in front of the chain it
  // belongs to: Value, then Field 0, then Command "Backup".
  bool Get(const char* property, const std::vector<Specifier>& of, BMessage* reply) {
    std::vector<Specifier> specifiers = {{property}};
    specifiers.insert(specifiers.end(), of.begin(), of.end());
    return Ask(BMessage(B_GET_PROPERTY), specifiers, reply, &error);
  }

  // A reply without a "result" string counts as an empty text, not as a failure; Bool and Count
  // likewise fall back to false and 0.
  bool String(const char* property, const std::vector<Specifier>& of, std::string* value) {
    BMessage reply;
    if (!Get(property, of, &reply)) return false;
    *value = reply.GetString("result", "");
    return true;
  }

  bool Bool(const char* property, const std::vector<Specifier>& of, const char* field,
            BMessage* archive) {
    BMessage reply;
    if (!Get(property, of, &reply)) return false;
    archive->AddBool(field, reply.GetBool("result", false));
    return true;
  }

  bool Count(const char* property, const std::vector<Specifier>& of, int32* count) {
    std::vector<Specifier> specifiers = {{property}};
    specifiers.insert(specifiers.end(), of.begin(), of.end());
    BMessage reply;
    if (!Ask(BMessage(B_COUNT_PROPERTIES), specifiers, &reply, &error)) return false;
    *count = reply.GetInt32("result", 0);
    return true;
  }

  // Serves both Commands and Fields, as the specifiers say whose entries are meant. The values are
  // copied with their own type, so entries that are not text reach the archive and are refused
  // only when the text is written.
  bool UserData(const std::vector<Specifier>& of, BMessage* archive) {
    int32 count = 0;
    if (!Count("UserData", of, &count)) return false;
    for (int32 index = 0; index < count; ++index) {
      std::vector<Specifier> specifiers = {{"UserData", "", index}};
      specifiers.insert(specifiers.end(), of.begin(), of.end());
      BMessage reply;
      if (!Ask(BMessage(B_GET_PROPERTY), specifiers, &reply, &error)) return false;
      BMessage entry(B_SIMPLE_DATA);
      entry.AddString("key", reply.GetString("key", ""));
      CopyField(reply, "result", &entry);
      archive->AddMessage("UserData", &entry);
    }
    return true;
  }

  // Fields are asked for by index, so two with the same name would both be read, and FieldList
  // keeps the application's order.
  bool Fields(const std::vector<Specifier>& command, BMessage* archive) {
    int32 count = 0;
    if (!Count("Field", command, &count)) return false;
    for (int32 index = 0; index < count; ++index) {
      std::vector<Specifier> field = {{"Field", "", index}};
      field.insert(field.end(), command.begin(), command.end());
      std::string name, value;
      if (!String("Name", field, &name)) return false;
      BMessage fieldArchive(B_ARCHIVED_OBJECT);
      fieldArchive.AddString("class", "Field");
      fieldArchive.AddString("_name", name);
      if (!UserData(field, &fieldArchive) || !String("Value", field, &value)) return false;
      fieldArchive.AddString("Value", value);
      archive->AddMessage("FieldList", &fieldArchive);
    }
    return true;
  }

  bool Children(const std::vector<Specifier>& command, BMessage* archive) {
    BMessage request(B_GET_PROPERTY);
    request.AddBool("subsidiary", true);
    std::vector<Specifier> specifiers = {{"Children"}};
    specifiers.insert(specifiers.end(), command.begin(), command.end());
    BMessage reply;
    if (!Ask(request, specifiers, &reply, &error)) return false;
    const char* child = nullptr;
    // Each child is read by its name as a Command of its own, and that reads its children in turn,
    // so ChildList nests as deep as the Commands do. The name points into the reply, which has to
    // outlive the loop.
    for (int32 index = 0; reply.FindString("result", index, &child) == B_OK; ++index) {
      BMessage childArchive;
      if (!Command(child, &childArchive)) return false;
      archive->AddMessage("ChildList", &childArchive);
    }
    return true;
  }

  std::string m_hidden, m_shown;
};

int PrintArchive(const BMessage& archive, const std::string& what) {
  std::string text, error;
  if (TextFromArchive(archive, &text, &error) != B_OK) return Fail(what + ": " + error);
  fputs(text.c_str(), stdout);
  return 0;
}

int PrintCommand(const std::string& name) {
  ArchiveReader reader("", "");
  BMessage archive;
  if (!reader.Command(name, &archive)) return Fail(reader.error);
  return PrintArchive(archive, "Command \"" + name + "\"");
}

// A Model is reached through a Command made from it for the moment, shown
// under the Model's name and deleted again.
int PrintModel(const std::string& model) {
  // The process id keeps two kalvanectl processes running at once from using the same scratch
  // name.
  std::string scratch = "kalvanectl model-text " + std::to_string(getpid());
  BMessage create(B_CREATE_PROPERTY);
  create.AddString("name", scratch);
  create.AddString("model", model);
  BMessage reply;
  std::string error;
  if (!Ask(create, {{"Command"}}, &reply, &error)) return Fail(error);
  ArchiveReader reader(scratch, model);
  BMessage archive;
  bool read = reader.Command(scratch, &archive);
  BMessage removed;
  // Deleted before the outcome of the reading is looked at, so that a failed reading does not
  // leave the scratch Command behind. A failure here goes into the local error, which leaves the
  // reader's own reason intact for the message below.
  Ask(BMessage(B_DELETE_PROPERTY), {{"Command", scratch}}, &removed, &error);
  if (!read) return Fail(reader.error);
  return PrintArchive(archive, "Model \"" + model + "\"");
}

int PrintModelFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(path + ": " + StatusText(StatusFromErrno(errno)));
  BMessage modelFile;
  status_t status = modelFile.Unflatten(fd);
  // The descriptor is closed before the status is checked, so both outcomes release it.
  close(fd);
  if (status != B_OK) return Fail(path + ": " + StatusText(status));
  std::string text, error;
  if (TextFromModelFile(modelFile, &text, &error) != B_OK) return Fail(path + ": " + error);
  fputs(text.c_str(), stdout);
  return 0;
}

// The Model file is written beside its place and renamed into it, so a
// failed build leaves no file behind.
int BuildModelFile(const std::string& textPath, const std::string& outPath) {
  std::ifstream input(textPath, std::ios::binary);
  if (!input) return Fail(textPath + ": " + StatusText(StatusFromErrno(errno)));
  std::stringstream text;
  text << input.rdbuf();
  BMessage modelFile;
  std::string error, bytes;
  // Nothing has been written so far, so a text with a mistake in it leaves an existing output file
  // as it was.
  if (ModelFileFromText(text.str(), &modelFile, &error) != B_OK)
    return Fail(textPath + ":" + error);
  modelFile.Flatten(&bytes);
  std::string newPath = outPath + ".new";
  std::ofstream output(newPath, std::ios::binary | std::ios::trunc);
  output.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing writes out what is still buffered, so the stream can be judged only after it; a full
  // disk may not show before this point.
  output.close();
  // The rename happens only when the writing went well, and it replaces an existing file in one
  // step because both names are in the same directory.
  if (!output || rename(newPath.c_str(), outPath.c_str()) != 0) {
    // Taken before unlink, which may change errno.
    status_t status = StatusFromErrno(errno);
    unlink(newPath.c_str());
    return Fail(outPath + ": " + StatusText(status));
  }
  return 0;
}

}  // namespace

// When false is returned exitCode is untouched, and the caller still has to deal with the words.
// Words that start with a verb but fit none of its forms count as handled: they print the usage
// and give 1.
bool RunModelTextVerb(const std::vector<std::string>& words, int* exitCode) {
  if (words.empty() || (words[0] != "model-text" && words[0] != "model-build")) return false;
  bool text = words[0] == "model-text";
  if (!text && words.size() == 3)
    *exitCode = BuildModelFile(words[1], words[2]);
  else if (text && words.size() == 2)
    *exitCode = PrintModelFile(words[1]);
  else if (text && words.size() == 3 && words[1] == "--model")
    *exitCode = PrintModel(words[2]);
  else if (text && words.size() == 3 && words[1] == "--command")
    *exitCode = PrintCommand(words[2]);
  else
    *exitCode = Fail("usage: kalvanectl model-text FILE|--model NAME|--command NAME\n"
                     "       kalvanectl model-build TEXT OUT");
  return true;
}
