/*
 * Holds the state names in enum order: CS_EDITING, 3, gives "Editing".
 */
#include "model/CommandState.h"

const char* const g_CommandStateNames[CS_MAX] = {
    "Ready to Run",
    "Running",
    "Waiting for Subsidiary Commands",
    "Editing",
};
