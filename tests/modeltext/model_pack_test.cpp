// Every Model of the pack, made into a Command with its Fields filled in,
// run in a home of its own under dash and under bash, with only the
// programs each case allows on the PATH.

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <fstream>
#include <sstream>

#include "app/Archivable.h"
#include "app/AppTestSupport.h"
#include "support/Files.h"
#include "kalvanectl/ModelText.h"

namespace {

// Turns the Models of the pack into Commands, expands their Templates and runs the lines in real
// shells, then compares exit code, output and files with a table of cases. Each run has a numbered
// folder of its own, with a home from MakeHome and a PATH folder from MakePathFolder, so it starts
// from the same files whatever ran before. FromPack registers the Command with the application,
// where a subsidiary child is later looked up by name. The last test runs nothing and reads the
// Templates to check how Values are quoted.
void WriteText(const std::string& Path, const std::string& Text, mode_t Mode = 0644) {
  std::ofstream(Path, std::ios::binary) << Text;
  chmod(Path.c_str(), Mode);
}

// True for files and folders alike. A link counts by its target, so a dangling one does not exist.
bool Exists(const std::string& Path) {
  struct stat Info;
  return stat(Path.c_str(), &Info) == 0;
}

// The search goes on behind the inserted text, so a To that contains From is not replaced again.
// From must not be empty, as an empty string is found everywhere and the loop would not end.
std::string Replaced(std::string Text, const std::string& From, const std::string& To) {
  for (size_t At = 0; (At = Text.find(From, At)) != std::string::npos; At += To.size())
    Text.replace(At, From.size(), To);
  return Text;
}

// The installed program of that name, or empty.
std::string Installed(const std::string& Name) {
  for (const char* Folder : {"/usr/bin/", "/bin/", "/usr/sbin/", "/sbin/"})
    if (access((Folder + Name).c_str(), X_OK) == 0) return Folder + Name;
  return "";
}

// The exit code stays -1 when the shell cannot be started, and is also -1 when a signal ended it.
struct ShellRun {
  int ExitCode = -1;
  std::string Output;
};

// Runs the line with the shell's "-c" and waits for it. The child gets just the three variables
// set below, not the environment of the test. Home must exist already, since both the output path
// and the working folder go through it.
ShellRun RunUnder(const std::string& Shell, const std::string& Line, const std::string& Home,
                  const std::string& PathFolder) {
  // Beside the home and not in it, so that a command that lists or copies the home does not meet
  // its own output.
  std::string OutputPath = Home + "/../shell.out";
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  // A program that asks for input gets the end of the file at once instead of waiting for ever.
  posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&Actions, 1, OutputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  // The actions run in the order they were added, so standard output must be redirected first.
  // Errors then go to the same open file, and both streams share one position instead of
  // overwriting each other.
  posix_spawn_file_actions_adddup2(&Actions, 1, 2);
  // Relative Values such as "docs" are thus found in the home.
  posix_spawn_file_actions_addchdir_np(&Actions, Home.c_str());
  std::string HomeVariable = "HOME=" + Home, PathVariable = "PATH=" + PathFolder;
  char* Argv[] = {const_cast<char*>(Shell.c_str()), const_cast<char*>("-c"),
                  const_cast<char*>(Line.c_str()), nullptr};
  // The C locale keeps the messages of the programs the same on every machine.
  char* Envp[] = {HomeVariable.data(), PathVariable.data(), const_cast<char*>("LANG=C"), nullptr};
  ShellRun Run;
  pid_t Pid = -1;
  if (posix_spawn(&Pid, Shell.c_str(), &Actions, nullptr, Argv, Envp) == 0) {
    int Status = 0;
    waitpid(Pid, &Status, 0);
    Run.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  }
  posix_spawn_file_actions_destroy(&Actions);
  Run.Output = ReadFile(OutputPath);
  return Run;
}

// The home every case starts from ("old/ancient.log" was last changed 40
// days ago), and a PATH folder with the basic programs, the real ones the
// case allows, and stand-ins that print how they were called.
void MakeHome(const std::string& Home) {
  // mkdir makes one level at a time, so the home itself (the empty name) comes first and "/docs"
  // before "/docs/sub".
  for (const char* Folder : {"", "/docs", "/docs/sub", "/site", "/Downloads", "/old", "/sounds",
                             "/Backups"})
    mkdir((Home + Folder).c_str(), 0755);
  WriteText(Home + "/docs/report.txt", "quarterly numbers\n");
  WriteText(Home + "/docs/sub/note.txt", "a note\n");
  WriteText(Home + "/site/page.txt", "hello from the site\n");
  WriteText(Home + "/old/ancient.log", "old\n");
  WriteText(Home + "/old/fresh.log", "new\n");
  WriteText(Home + "/sounds/ding.wav", "RIFF");
  // Two older backups for the case that keeps 2: the new one and the one of 2021 stay, the one of
  // 2020 goes.
  WriteText(Home + "/Backups/docs-2020-01-01-000000.tar.gz", "");
  WriteText(Home + "/Backups/docs-2021-01-01-000000.tar.gz", "");
  // 40 days are 3,456,000 seconds, well past the 30 days the cleaning cases use. The time is set
  // after the file is written, because writing would renew it.
  time_t Old = time(nullptr) - 40 * 24 * 3600;
  utimbuf Times = {Old, Old};
  utime((Home + "/old/ancient.log").c_str(), &Times);
}

// The shell finds programs by name only in this folder, so leaving one out makes it look
// uninstalled to the Model, whatever the machine has.
std::string MakePathFolder(const std::string& Folder, const std::vector<std::string>& Programs,
                           const std::vector<std::string>& Fakes) {
  mkdir(Folder.c_str(), 0755);
  std::vector<std::string> All = {"mkdir", "ls",  "cat", "basename", "date",
                                  "rm",    "find", "cp", "tar",      "gzip"};
  All.insert(All.end(), Programs.begin(), Programs.end());
  for (const std::string& Program : All) symlink(Installed(Program).c_str(), (Folder + "/" + Program).c_str());
  for (const std::string& Fake : Fakes)
    WriteText(Folder + "/" + Fake, "#!/bin/sh\necho \"fake " + Fake + ": $*\"\n", 0755);
  return Folder;
}

// Rows are filled in by position, and members left off the end keep their defaults. Each piece of
// Output must occur somewhere, in no set order.
struct PackCase {
  const char* File;
  std::vector<std::pair<const char*, std::string>> Fields;  // "@HOME@" stands for the home
  std::vector<std::string> Programs = {};
  std::vector<std::string> Fakes = {};
  int ExitCode = 0;
  std::vector<std::string> Output = {};
  std::vector<std::string> NotInOutput = {};
  std::vector<std::string> Made = {};  // paths in the home that the run leaves
  std::vector<std::string> Gone = {};  // and those it removes
  const char* Then = nullptr;          // a subsidiary child run after a success
};

// A Field that a row does not name keeps the Value from its Model. In these rows 127 goes with a
// missing program and 2 with a Value that cannot be used, while 37 and 4 are passed on from curl
// and wget.
const PackCase kCases[] = {
    {"notify.json",
     {{"Notification Title", "Tea"}, {"Notification Text", "It's \"ready\" $HOME `id`"}},
     {}, {}, 0,
     {"so here it is:\nTea: It's \"ready\" $HOME `id`\n"}},
    {"notify.json", {{"Notification Title", "Tea"}, {"Notification Text", "Now"}}, {},
     {"notify-send"}, 0, {"fake notify-send: -- Tea Now\nShown on the desktop: Tea\n"}},
    {"play-sound.json", {{"Sound File", "@HOME@/sounds/ding.wav"}}, {}, {"paplay", "aplay"}, 0,
     {"Playing with paplay: @HOME@/sounds/ding.wav\nfake paplay: @HOME@/sounds/ding.wav\n"}},
    {"play-sound.json", {{"Sound File", "@HOME@/sounds/ding.wav"}}, {}, {}, 127,
     {"No sound player is installed"}},
    {"play-sound.json", {{"Sound File", "@HOME@/sounds/none.wav"}}, {}, {"aplay"}, 2,
     {"There is no sound file at \"@HOME@/sounds/none.wav\"."}},
    {"download.json",
     {{"Save Into Folder", "Downloads"}, {"Web Address", "file://@HOME@/site/page.txt"}},
     {"curl"}, {}, 0, {"Saved in @HOME@/Downloads."}, {}, {"Downloads/page.txt"}},
    {"download.json",
     {{"Save Into Folder", "Downloads"}, {"Web Address", "file://@HOME@/site/none.txt"}},
     {"curl"}, {}, 37, {"The download failed (exit code 37)."}},
    {"download.json", {{"Save Into Folder", "Downloads"}}, {}, {}, 127,
     {"needs curl or wget to download"}},
    {"download.json", {{"Save Into Folder", "Nowhere"}}, {"curl"}, {}, 2,
     {"There is no folder \"Nowhere\" to save into"}},
    {"mirror-site.json", {{"Save Into Folder", "Web Sites"}}, {}, {}, 127,
     {"needs the program wget"}},
    {"mirror-site.json",
     {{"Save Into Folder", "Web Sites"}, {"Web Address", "http://127.0.0.1:9/"}}, {"wget"}, {}, 4,
     {"The copy is in @HOME@/Web Sites (wget's exit code: 4,"}, {}, {"Web Sites"}},
    {"backup.json",
     {{"Folder to Back Up", "docs"}, {"Backup Folder", "Backups"}, {"Backups to Keep", "2"}},
     {}, {}, 0,
     {"Backed up \"docs\" into \"Backups/docs-",
      "Removed the older backup docs-2020-01-01-000000.tar.gz."},
     {"docs-2021"}, {"Backups/docs-2021-01-01-000000.tar.gz"},
     {"Backups/docs-2020-01-01-000000.tar.gz"}},
    {"backup.json", {{"Folder to Back Up", "docs"}, {"Backups to Keep", "two"}}, {}, {}, 2,
     {"must be a whole number, not \"two\"."}},
    {"mirror-folder.json", {{"Copy From Folder", "docs"}, {"Copy To Folder", "copy of docs"}},
     {}, {}, 0, {"rsync is not installed", "\"copy of docs\" now mirrors \"docs\"."}, {},
     {"copy of docs/sub/note.txt"}},
    {"clean-old.json", {{"Folder to Clean", "old"}, {"Older Than Days", "30"}}, {}, {}, 0,
     {"nothing is deleted", "old/ancient.log\n"}, {"fresh.log"},
     {"old/ancient.log", "old/fresh.log"}},
    {"clean-old.json",
     {{"Folder to Clean", "old"}, {"Older Than Days", "30"}, {"Dry Run", "no"}}, {}, {}, 0,
     {"Deleting the files", "old/ancient.log\n"}, {"fresh.log"}, {"old/fresh.log"},
     {"old/ancient.log"}},
    {"check-web.json", {{"Web Address", "file://@HOME@/site/page.txt"}}, {"curl"}, {}, 0,
     {"file://@HOME@/site/page.txt answers."}},
    {"check-web.json", {{"Web Address", "file://@HOME@/site/none.txt"}}, {"curl"}, {}, 37,
     {"does not answer (exit code 37)."}},
    {"check-web.json", {}, {}, {}, 127, {"needs curl or wget to reach the address"}},
    {"list-folder.json", {{"Folder to List", "docs"}}, {}, {}, 0,
     {"What is in @HOME@/docs and the folders inside it:", "report.txt", "note.txt"}},
    {"list-folder.json", {{"Folder to List", "gone"}}, {}, {}, 2,
     {"There is no folder \"gone\""}, {"report.txt"}},
    {"download-then-list.json",
     {{"Save Into Folder", "Downloads"}, {"Web Address", "file://@HOME@/site/page.txt"}},
     {"curl"}, {}, 0, {"What is in @HOME@/Downloads now:", "page.txt"}, {},
     {"Downloads/page.txt"}, {}, "Download Then List.001.List What Arrived"},
};

class ModelPack : public AppFixture {
 protected:
  // The Command made from the pack file's Model, registered.
  Command* FromPack(const char* File) {
    // Takes the first Model of the file. The result is null when the archive does not rebuild into
    // a Command; nothing is registered then, and callers have to check.
    BMessage ModelFile, Archive;
    std::string Error;
    std::string Text = ReadFile(std::string(KALVANE_SOURCE_DIR) + "/models/" + File);
    EXPECT_EQ(ModelFileFromText(Text, &ModelFile, &Error), B_OK) << Error;
    ModelFile.FindMessage("ModelList", 0, &Archive);
    Command* Made = dynamic_cast<Command*>(instantiate_object(&Archive));
    if (Made != nullptr) m_App->InternalAddCommand(Made);
    return Made;
  }
};

TEST_F(ModelPack, EveryModelDoesItsJobUnderDashAndBash) {
  std::string Root = std::string(getenv("HOME")) + "/pack";
  mkdir(Root.c_str(), 0755);
  // Numbers the folders, and shows at the end that not every case was skipped.
  int Run = 0;
  for (const PackCase& Case : kCases) {
    for (const char* ShellName : {"dash", "bash"}) {
      std::string Shell = Installed(ShellName);
      bool Missing = Shell.empty();
      for (const std::string& Program : Case.Programs) Missing = Missing || Installed(Program).empty();
      if (Missing) continue;  // this machine lacks what the case needs
      std::string Folder = Root + "/" + std::to_string(++Run), Home = Folder + "/home";
      SCOPED_TRACE(std::string(Case.File) + " under " + ShellName + " in " + Home);
      // This folder has to be there before MakeHome and MakePathFolder make theirs inside it.
      mkdir(Folder.c_str(), 0755);
      MakeHome(Home);
      std::string Path = MakePathFolder(Folder + "/bin", Case.Programs, Case.Fakes);

      // The same Model is loaded again for the other shell and for later cases. Clearing the
      // earlier Commands makes the look-up by name below find the child of this run.
      m_App->DeleteAllCommands();
      Command* Made = FromPack(Case.File);
      ASSERT_NE(Made, nullptr);
      for (const auto& [Name, Value] : Case.Fields) {
        auto Found = Made->m_FieldMap.find(Name);
        // A Field name in the table that the Model does not have stops the test here instead of
        // being passed over.
        ASSERT_NE(Found, Made->m_FieldMap.end()) << Name;
        // The path of the home differs from run to run, so it is filled in only now. This must
        // come before the expansion, which puts the Values into the command line.
        Found->second->m_Value = Replaced(Value, "@HOME@", Home);
      }
      Made->ExpandTemplateIntoCommandLine();
      ShellRun Result = RunUnder(Shell, Made->m_CommandLine, Home, Path);
      if (Case.Then != nullptr && Result.ExitCode == 0) {
        Command* Child = m_App->InternalFindCommand(Case.Then);
        ASSERT_NE(Child, nullptr);
        Child->ExpandTemplateIntoCommandLine();
        ShellRun Then = RunUnder(Shell, Child->m_CommandLine, Home, Path);
        // The first exit code was 0, so the child's can take its place. The outputs are joined,
        // and a case can expect pieces from either.
        Result = {Then.ExitCode, Result.Output + Then.Output};
      }

      EXPECT_EQ(Result.ExitCode, Case.ExitCode) << Result.Output;
      for (const std::string& Piece : Case.Output)
        EXPECT_NE(Result.Output.find(Replaced(Piece, "@HOME@", Home)), std::string::npos)
            << Piece << "\n" << Result.Output;
      for (const std::string& Piece : Case.NotInOutput)
        EXPECT_EQ(Result.Output.find(Piece), std::string::npos) << Piece << "\n" << Result.Output;
      // Both shells say "not found" about an unknown command. This catches a Model that uses a
      // program outside its PATH folder, even when the exit code is the expected one.
      EXPECT_EQ(Result.Output.find("not found"), std::string::npos) << Result.Output;
      for (const std::string& Made : Case.Made) EXPECT_TRUE(Exists(Home + "/" + Made)) << Made;
      for (const std::string& Gone : Case.Gone) EXPECT_FALSE(Exists(Home + "/" + Gone)) << Gone;
    }
  }
  // With neither shell installed every case would be skipped and the test would pass without this
  // check.
  EXPECT_GT(Run, 0);
}

// Whether the character at At lies inside a double-quoted string of its line.
bool InsideDoubleQuotes(const std::string& Text, size_t At) {
  bool Inside = false;
  // Begins at the newline before At, or at the start of the text for the first line. The newline
  // itself changes nothing.
  for (size_t Index = Text.rfind('\n', At) == std::string::npos ? 0 : Text.rfind('\n', At);
       Index < At; ++Index) {
    // A backslash takes the next character with it, so in "a\"b" the middle quote does not end the
    // string and b still counts as inside.
    if (Text[Index] == '\\') ++Index;
    else if (Text[Index] == '"') Inside = !Inside;
  }
  return Inside;
}

// Each Model explains itself and each Field, and every Value reaches the
// shell escaped and inside double quotes.
TEST_F(ModelPack, ModelsAreDocumentedAndQuoteEveryValue) {
  // The files are listed by hand, so a new Model is checked only once its name is added here.
  for (const char* File : {"notify.json", "play-sound.json", "download.json", "mirror-site.json",
                           "backup.json", "mirror-folder.json", "clean-old.json",
                           "check-web.json", "list-folder.json", "download-then-list.json"}) {
    SCOPED_TRACE(File);
    Command* Made = FromPack(File);
    ASSERT_NE(Made, nullptr);
    // An absent text falls back to the empty default, so this fails for a missing description as
    // well as for an empty one.
    EXPECT_NE(std::string(Made->UserDataGetString("Description", "", 0)), "");
    EXPECT_EQ(Made->m_Template.find("/boot/"), std::string::npos);
    for (const auto& [Name, FieldPntr] : Made->m_FieldMap) {
      SCOPED_TRACE(Name);
      EXPECT_NE(std::string(FieldPntr->UserDataGetString("HelpText", "", 0)), "");
      EXPECT_NE(std::string(FieldPntr->UserDataGetString("DisplayType", "", 0)), "");
      EXPECT_EQ(FieldPntr->m_Value.find("/boot/"), std::string::npos);
      size_t Count = 0;
      // Looks at every place where the Template has the Field's name. "Web Address", for example,
      // must be followed at once by "AsSafe" and stand between double quotes.
      for (size_t At = 0; (At = Made->m_Template.find(Name, At)) != std::string::npos; ++At, ++Count) {
        EXPECT_EQ(Made->m_Template.compare(At + strlen(Name), 6, "AsSafe"), 0) << At;
        EXPECT_TRUE(InsideDoubleQuotes(Made->m_Template, At)) << At;
      }
      // A Field that the Template does not use would pass the loop without a single check, so it
      // fails here.
      EXPECT_GT(Count, 0u);
    }
  }
}

}  // namespace
