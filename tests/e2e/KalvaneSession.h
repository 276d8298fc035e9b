// A real kalvane process in a folder of its own (HOME, XDG_* and TMPDIR
// all point inside it), driven through kalvanectl as a user would.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/Files.h"
#include "support/Program.h"
#include "support/TemporaryHome.h"
#include "support/WaitUntil.h"

struct CtlResult {
  int ExitCode = -1;
  std::string Output;  // standard output and standard error together
};

class KalvaneSession {
 public:
  KalvaneSession();
  ~KalvaneSession();  // stops the application if it still runs, removes the folder

  // Starts kalvane and waits until it answers; false when it did not.
  bool Start();
  // Runs kalvanectl with these words.
  CtlResult Ctl(const std::vector<std::string>& Words) const;
  // Runs another program in the session's environment, to its end.
  ProgramResult RunInSession(const std::vector<std::string>& Arguments, double Seconds = 30) const;
  // Starts kalvanectl with these words in the background, its output
  // (both streams) appended to the file; the process id.
  pid_t StartCtl(const std::vector<std::string>& Words, const std::string& OutputFile) const;
  // Sends a signal and waits for the exit; returns the exit status, or -1.
  int SignalAndWait(int Signal, int TimeoutSeconds = 20);
  // Waits for the exit after a quit request.
  int WaitForExit(int TimeoutSeconds = 20);
  bool IsRunning() const { return m_Pid > 0; }
  // Runs another kalvane beside this one until it exits (or the time runs
  // out); its exit status and what it printed.
  int RunSecondInstance(std::string& Out, std::string& Err, int TimeoutSeconds = 20) const;

  const std::string& Home() const { return m_Home.Root(); }
  std::string SettingsFile() const;
  std::string TrashDirectory() const { return m_Home.Path("data/Trash"); }
  std::string Stdout() const;  // what the application printed so far
  std::string Stderr() const;

 private:
  std::vector<std::string> Environment() const;

  TemporaryHome m_Home;
  pid_t m_Pid = -1;
  int m_Runs = 0;
};

// The text of a reply's single "result" string as kalvanectl printed it
// (empty when there is none).
std::string ResultString(const CtlResult& Result);

// The Command's run has ended (its "Run" reads false), within Seconds.
bool WaitUntilIdle(const KalvaneSession& Session, const std::string& Name, double Seconds = 20);

// Reads the Command's Log until Needle has appeared (each read empties the
// log, so the pieces are joined); everything read.
std::string CollectLog(const KalvaneSession& Session, const std::string& Name,
                       const std::string& Needle, double Seconds = 20);
