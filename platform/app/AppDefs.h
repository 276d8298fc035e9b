// Standard what codes and specifier kinds.
#pragma once

#include "support/SupportDefs.h"

enum : uint32 {
  B_REPLY = 0x52504C59,                   // 'RPLY'
  B_MESSAGE_NOT_UNDERSTOOD = 0x4D4E4F54,  // 'MNOT'
  B_NO_REPLY = 0x4E4F4E45,                // 'NONE'
  B_QUIT_REQUESTED = 0x5F515251,          // '_QRQ'
  B_ABOUT_REQUESTED = 0x5F414252,         // '_ABR'
  B_READY_TO_RUN = 0x5F525452,            // '_RTR'
  B_ARGV_RECEIVED = 0x5F415247,           // '_ARG'
  B_REFS_RECEIVED = 0x5F525243,           // '_RRC'
  B_PULSE = 0x5F50554C,                   // '_PUL'
  B_GET_PROPERTY = 0x50474554,            // 'PGET'
  B_SET_PROPERTY = 0x50534554,            // 'PSET'
  B_CREATE_PROPERTY = 0x50435254,         // 'PCRT'
  B_DELETE_PROPERTY = 0x5044454C,         // 'PDEL'
  B_COUNT_PROPERTIES = 0x50434E54,        // 'PCNT'
  B_EXECUTE_PROPERTY = 0x50455845,        // 'PEXE'
  B_GET_SUPPORTED_SUITES = 0x53554954,    // 'SUIT'
  B_SAVE_REQUESTED = 0x53415645,          // 'SAVE'
  B_ARCHIVED_OBJECT = 0x41524356,         // 'ARCV'
  B_SIMPLE_DATA = 0x44415441,             // 'DATA'
};

enum : uint32 {
  B_NO_SPECIFIER = 0,
  B_DIRECT_SPECIFIER = 1,
  B_INDEX_SPECIFIER = 2,
  B_REVERSE_INDEX_SPECIFIER = 3,
  B_RANGE_SPECIFIER = 4,
  B_REVERSE_RANGE_SPECIFIER = 5,
  B_NAME_SPECIFIER = 6,
  B_ID_SPECIFIER = 7,
  B_SPECIFIERS_END = 128,
};
