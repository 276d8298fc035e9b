// Running another program from a test: started in the background, or run
// to its end with what it printed captured.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

struct ProgramResult {
  // The exit status, 128 + the signal when a signal ended it, or -1 when it
  // could not start or did not end in time.
  int ExitCode = -1;
  std::string Output;  // standard output
  std::string Errors;  // standard error
};

// Starts Arguments[0] (looked up in PATH when it has no slash) with
// standard input from /dev/null and standard output and error on the given
// descriptors; the test's own environment unless Environment is given.
// The process id, or -1.
pid_t StartProgram(const std::vector<std::string>& Arguments, int OutputFd, int ErrorFd,
                   const std::optional<std::vector<std::string>>& Environment = std::nullopt);

// Waits up to Seconds for Pid to end: its ExitCode as above, -1 when it
// still runs.
int WaitForExit(pid_t Pid, double Seconds);

// Runs the program to its end and captures its output. One that has not
// ended after Seconds is killed.
ProgramResult RunProgram(const std::vector<std::string>& Arguments,
                         const std::optional<std::vector<std::string>>& Environment = std::nullopt,
                         double Seconds = 30);
