// The run states of a Command and their display names.
#pragma once

enum CommandStateEnum {
  CS_READY_TO_RUN = 0,
  CS_RUNNING,
  CS_WAIT_SUBSIDIARY,
  CS_EDITING,
  CS_MAX
};

// Display names indexed by the state, used in error texts.
inline constexpr const char* g_CommandStateNames[CS_MAX] = {
    "Ready to Run",
    "Running",
    "Waiting for Subsidiary Commands",
    "Editing",
};
