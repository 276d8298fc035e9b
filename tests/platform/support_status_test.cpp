// Expected values are literal hex from the platform's tables, not the
// constants the code uses, so a wrong offset cannot check against itself.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "support/Errors.h"

namespace {

status_t Code(uint32 bits) {
  return status_t(bits);
}

TEST(SupportStatus, FromErrno) {
  const struct {
    int in;
    uint32 expected;
  } cases[] = {
      {0, 0},
      {1, 0x8000000F},     // EPERM; -1 must never come out
      {2, 0x80006003},     // ENOENT, storage block
      {12, 0x80000000},    // ENOMEM is INT_MIN
      {11, 0x8000000B},    // EAGAIN = EWOULDBLOCK
      {35, 0x80007003},    // EDEADLK = EDEADLOCK
      {37, 0x80007008},    // ENOLCK
      {114, 0x80007025},   // EALREADY
      {95, 0x8000702B},    // ENOTSUP/EOPNOTSUPP become EOPNOTSUPP
      {94, 0x8000703F},    // ESOCKTNOSUPPORT
      {61, 0x80007034},    // ENODATA
      {110, 0x80000009},   // ETIMEDOUT
      {15, uint32(-15)},   // ENOTBLK: no platform code
      {41, uint32(-41)},   // unassigned
      {4095, uint32(-4095)},
      {4096, 0xFFFFFFFF},
      {INT_MAX, 0xFFFFFFFF},
      {int(0x80000005), 0x80000005},  // already a status
      {INT_MIN, 0x80000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(StatusFromErrno(c.in), Code(c.expected));
  }
}

TEST(SupportStatus, Text) {
  const struct {
    uint32 in;
    const char* expected;
  } cases[] = {
      {0, "No error"},
      {0xFFFFFFFF, "General system error"},
      {0x80000005, "Invalid Argument"},
      {0x80000010, "Bad data"},
      {0x80002008, "Bad script syntax"},
      {0x80002010, "Data is not a message"},
      {0x80006003, "No such file or directory"},
      {0x80006001, "No such file or directory"},
      {0x80007000, "Out of memory"},
      {0x8000702B, "Operation not supported"},
      {0x80007038, "Not supported"},
      {0x8000703C, "No such attribute"},
      {0x8000A01E, "Device too late"},
      {117, "Structure needs cleaning"},
      {uint32(-117), "Structure needs cleaning"},
      {uint32(-41), "Unknown error 41"},
      {0x80003000, "Unknown Interface Kit Error (-2147471360)"},
      {0x80007040, "Unknown POSIX Error (-2147454912)"},
      {0x80000012, "Unknown General Error (-2147483630)"},
      {0x8000FFFF, "Unknown Device Error (-2147418113)"},
      {uint32(-5000), "Unknown Application Error (-5000)"},
      {5000, "Unknown error 5000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(StatusText(Code(c.in)), c.expected);
  }
}

TEST(SupportStatus, EveryLinuxErrnoHasAText) {
  for (int e = 1; e <= 133; e++) {
    if (e == 41 || e == 58)
      continue;
    SCOPED_TRACE(e);
    std::string text = StatusText(StatusFromErrno(e));
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text.rfind("Unknown", 0), 0u) << text;
  }
}

}  // namespace
