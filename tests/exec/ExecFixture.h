// A small world for running Commands: the application fixture, and pulses
// driven with chosen times.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "model/Command.h"
#include "support/AppFixture.h"
#include "support/Files.h"

class ExecFixture : public AppFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Stops every run and removes every Command, as between two tests.
  void ClearCommands();

  // Registers a Command under its own name, ready to run once Ready() is
  // called. The line is both Template and command line.
  Command* Add(const char* Name, const char* Line, const char* Trigger = "",
               bool Subsidiary = false);
  // Computes the relations and makes every Command ready to run.
  void Ready();

  // Takes the start requests posted so far, checking their form: an
  // execute of "Run" of a Command by name. Returns the names.
  std::vector<std::string> TakeStartRequests();
  // One pulse at the given time: every Command polled in name order, then
  // the start requests posted meanwhile handled through StartRun.
  void Pulse(const tm& Time);
  // The second half of a pulse: the start requests posted meanwhile
  // handled through StartRun.
  void HandleStartRequests();
  // Pulses at s_Noon until Done holds (false on time-out).
  bool PulseUntil(const std::function<bool()>& Done, double Seconds = 10);
  // Pulses until every Command is ready to run again (false on time-out).
  bool PulseUntilAllReady(double Seconds = 10);
  // Pulses until the Command is in the given state (false on time-out).
  bool PulseUntilState(Command* CommandPntr, CommandStateEnum State, double Seconds = 10);

  // The names addressed by the start requests handled so far, in order.
  std::vector<std::string> m_StartRequests;
  // Texts of start requests that failed.
  std::vector<std::string> m_StartFailures;

  static const tm s_Noon;  // a time that no test's cron string matches
};

// A local time from its parts (month 1-12).
tm MakeTime(int Year, int Month, int Day, int Hour, int Minute, int IsDst = 0);

// The log with every time stamp replaced by "<T>".
std::string WithoutTimeStamps(const std::string& Log);
