// Running a list of kalvanectl requests as steps of a test: each step's
// exit status and a piece of its printed reply are checked.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KalvaneSession.h"

struct CtlStep {
  std::vector<std::string> Words;
  std::string Expected = "";  // a piece of the printed reply; empty: any
  int ExitCode = 0;
};

inline std::string Joined(const std::vector<std::string>& Words) {
  std::string Text = "kalvanectl";
  for (const std::string& Word : Words) Text += " [" + Word + "]";
  return Text;
}

// Runs the steps in order. A step expecting exit status 0 and no particular
// text must also not be answered with an "error" field.
inline void RunSteps(const KalvaneSession& Session, const std::vector<CtlStep>& Steps) {
  for (const CtlStep& Step : Steps) {
    SCOPED_TRACE(Joined(Step.Words));
    CtlResult Result = Session.Ctl(Step.Words);
    EXPECT_EQ(Result.ExitCode, Step.ExitCode) << Result.Output;
    if (!Step.Expected.empty()) {
      EXPECT_NE(Result.Output.find(Step.Expected), std::string::npos) << Result.Output;
    } else if (Step.ExitCode == 0) {
      EXPECT_EQ(Result.Output.find("\"error\""), std::string::npos) << Result.Output;
    }
  }
}

// The printed form of a single string result, as the client shows it.
inline std::string StringReply(const std::string& Text) {
  return "Reply BMessage(B_REPLY):\n   \"result\" (B_STRING_TYPE) : \"" + Text + "\"\n\n";
}

// Text without the lines that start with Prefix.
inline std::string WithoutLinesStarting(const std::string& Text, const std::string& Prefix) {
  std::string Result;
  size_t At = 0;
  while (At < Text.size()) {
    size_t End = Text.find('\n', At);
    End = End == std::string::npos ? Text.size() : End + 1;
    if (Text.compare(At, Prefix.size(), Prefix) != 0) Result += Text.substr(At, End - At);
    At = End;
  }
  return Result;
}

// What the application prints on standard error from a quit request to its
// exit, when the named Commands were running.
inline std::string QuitLines(const std::vector<std::string>& Stopped = {}) {
  std::string Lines = "QORVKalvane shutdown sequence started.\n";
  for (const std::string& Name : Stopped) Lines += "Stopping running Command \"" + Name + "\".\n";
  for (int Count = 5; Count >= 1; --Count)
    Lines += "QORVKalvane quitting in " + std::to_string(Count) + ".\n";
  return Lines + "QORVKalvane quitting time.\nQORVKalvane shutting down.\n";
}
