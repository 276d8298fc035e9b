/*
 * Turns a status into readable text. StatusText tries its sources in a fixed order: the table of
 * exact platform texts, then the C library's text for a positive or negated errno, then a made-up
 * text that names the kit a negative value belongs to, and last a plain "Unknown error". Each
 * source takes just what the earlier ones left, so the order of the tests is part of the result.
 * The tables are constant and nothing else is shared, so calls on several threads do not disturb
 * one another.
 */
#include <string.h>

#include <string>

#include "support/Errors.h"

namespace {

// One exact text for one status. The value is held unsigned because the table spells it in
// hexadecimal: 0x80000000 does not fit a signed 32-bit integer, and a braced initialiser refuses
// such a narrowing. Texts are not unique, so a text cannot be turned back into its status:
// 0x80006001 and 0x80006003 both read "No such file or directory".
struct StatusDescription {
  uint32 status;  // the status's bit pattern
  const char* text;
};

// The platform's strerror texts, word for word, ordered by value.
constexpr StatusDescription kTexts[] = {
    {0x80000000, "Out of memory"},
    {0x80000001, "I/O error"},
    {0x80000002, "Permission denied"},
    {0x80000003, "Index not in range for the data set"},
    {0x80000004, "Bad argument type passed to function"},
    {0x80000005, "Invalid Argument"},
    {0x80000006, "Mismatched values passed to function"},
    {0x80000007, "Name not found"},
    {0x80000008, "Name in use"},
    {0x80000009, "Operation timed out"},
    {0x8000000A, "Interrupted system call"},
    {0x8000000B, "Operation would block"},
    {0x8000000C, "Operation canceled"},
    {0x8000000D, "Initialization failed"},
    {0x8000000E, "Device/File/Resource busy"},
    {0x8000000F, "Operation not allowed"},
    {0x80000010, "Bad data"},
    {0x80000011, "No, really, don't do that"},
    {0x80001000, "Bad semaphore ID"},
    {0x80001001, "No more semaphores"},
    {0x80001100, "Bad thread ID"},
    {0x80001101, "No more threads"},
    {0x80001102, "Thread is inappropriate state"},
    {0x80001103, "Operation on invalid team"},
    {0x80001104, "No more teams"},
    {0x80001200, "Bad port ID"},
    {0x80001201, "No more ports available"},
    {0x80001300, "Bad image ID"},
    {0x80001301, "Bad address"},
    {0x80001302, "Not an executable"},
    {0x80001303, "Missing library"},
    {0x80001304, "Symbol not found"},
    {0x80001305, "Unknown executable format"},
    {0x80001306, "Unsupported legacy executable"},
    {0x80001400, "Debugger already installed for this team"},
    {0x80002000, "Invalid or unwanted reply"},
    {0x80002001, "Duplicate reply"},
    {0x80002002, "Can't send message to self"},
    {0x80002003, "Bad handler"},
    {0x80002004, "Already running"},
    {0x80002005, "Launch failed"},
    {0x80002006, "Ambiguous app launch"},
    {0x80002007, "Unknown MIME type"},
    {0x80002008, "Bad script syntax"},
    {0x80002009, "Could not resolve a link"},
    {0x8000200A, "File is mistakenly marked as executable"},
    {0x8000200B, "Application could not be found"},
    {0x8000200C, "Application is in the trash"},
    {0x8000200D, "There is no preferred application for this type of file"},
    {0x8000200E, "This file has a preferred app, but it could not be found"},
    {0x8000200F, "Bad sniffer rule"},
    {0x80002010, "Data is not a message"},
    {0x80002011, "System shutdown cancelled"},
    {0x80002012, "System shutting down"},
    {0x80004000, "Stream not found"},
    {0x80004001, "Server not found"},
    {0x80004002, "Resource not found"},
    {0x80004003, "Resource unavailable"},
    {0x80004004, "Bad subscriber"},
    {0x80004005, "Subscriber not entered"},
    {0x80004006, "Buffer not available"},
    {0x80004007, "Last buffer"},
    {0x80004064, "System failure"},
    {0x80004065, "Bad media node"},
    {0x80004066, "Media node busy"},
    {0x80004067, "Bad media format"},
    {0x80004068, "Bad buffer"},
    {0x80004069, "Too many nodes"},
    {0x8000406A, "Too many buffers"},
    {0x8000406B, "Media node already exists"},
    {0x8000406C, "Buffer already exists"},
    {0x8000406D, "Cannot seek"},
    {0x8000406E, "Cannot change run mode"},
    {0x8000406F, "Application already registered"},
    {0x80004070, "Application not registered"},
    {0x80004071, "Cannot reclaim buffers"},
    {0x80004072, "Buffers not reclaimed"},
    {0x80004073, "Time source stopped"},
    {0x80004074, "Time source busy"},
    {0x80004075, "Bad source"},
    {0x80004076, "Bad destination"},
    {0x80004077, "Already connected"},
    {0x80004078, "Not connected"},
    {0x80004079, "Bad clipping format"},
    {0x8000407A, "Media addon failed"},
    {0x8000407B, "Media addon disabled"},
    {0x8000407C, "Change in progress"},
    {0x8000407D, "Stale change count"},
    {0x8000407E, "Media addon restricted"},
    {0x8000407F, "No handler"},
    {0x80004080, "Duplicate format"},
    {0x80004081, "Realtime disabled"},
    {0x80004082, "Realtime unavailable"},
    {0x80004801, "No translator found"},
    {0x80004802, "Illegal data"},
    {0x80006000, "Bad file descriptor"},
    {0x80006001, "No such file or directory"},
    {0x80006002, "File or Directory already exists"},
    {0x80006003, "No such file or directory"},
    {0x80006004, "File name too long"},
    {0x80006005, "Not a directory"},
    {0x80006006, "Directory not empty"},
    {0x80006007, "No space left on device"},
    {0x80006008, "Read-only file system"},
    {0x80006009, "Is a directory"},
    {0x8000600A, "Too many open files"},
    {0x8000600B, "Cross-device link"},
    {0x8000600C, "Too many symbolic links"},
    {0x8000600D, "Broken pipe"},
    {0x8000600E, "Operation not supported"},
    {0x8000600F, "Partition too small to contain filesystem"},
    {0x80006010, "Data read partially"},
    {0x80006011, "Data written partially"},
    {0x80007000, "Out of memory"},
    {0x80007001, "Argument too big"},
    {0x80007002, "No child process"},
    {0x80007003, "Resource deadlock"},
    {0x80007004, "File too large"},
    {0x80007005, "Too many links"},
    {0x80007006, "File table overflow"},
    {0x80007007, "No such device"},
    {0x80007008, "No record locks available"},
    {0x80007009, "Function not implemented"},
    {0x8000700A, "Not a tty"},
    {0x8000700B, "Device not accessible"},
    {0x8000700C, "Seek not allowed on file descriptor"},
    {0x8000700D, "No such process"},
    {0x8000700E, "File Position Error"},
    {0x8000700F, "Signal Error"},
    {0x80007010, "Numerical argument out of range"},
    {0x80007011, "Range Error"},
    {0x80007012, "Protocol wrong type for socket"},
    {0x80007013, "Protocol not supported"},
    {0x80007014, "Protocol family not supported"},
    {0x80007015, "Address family not supported by protocol family"},
    {0x80007016, "Address already in use"},
    {0x80007017, "Can't assign requested address"},
    {0x80007018, "Network is down"},
    {0x80007019, "Network is unreachable"},
    {0x8000701A, "Network dropped connection on reset"},
    {0x8000701B, "Software caused connection abort"},
    {0x8000701C, "Connection reset by peer"},
    {0x8000701D, "Socket is already connected"},
    {0x8000701E, "Socket is not connected"},
    {0x8000701F, "Can't send after socket shutdown"},
    {0x80007020, "Connection refused"},
    {0x80007021, "No route to host"},
    {0x80007022, "Protocol option not available"},
    {0x80007023, "No buffer space available"},
    {0x80007024, "Operation now in progress"},
    {0x80007025, "Operation already in progress"},
    {0x80007026, "Illegal byte sequence"},
    {0x80007027, "No message of desired type"},
    {0x80007028, "Stale file handle"},
    {0x80007029, "Value too large for defined type"},
    {0x8000702A, "Message too long"},
    {0x8000702B, "Operation not supported"},
    {0x8000702C, "Socket operation on non-socket"},
    {0x8000702D, "Host is down"},
    {0x8000702E, "Bad message"},
    {0x8000702F, "Operation canceled"},
    {0x80007030, "Destination address required"},
    {0x80007031, "Reserved"},
    {0x80007032, "Identifier removed"},
    {0x80007033, "Reserved"},
    {0x80007034, "No message available"},
    {0x80007035, "Reserved"},
    {0x80007036, "No STREAM resources"},
    {0x80007037, "Not a STREAM"},
    {0x80007038, "Not supported"},
    {0x80007039, "Protocol error"},
    {0x8000703A, "STREAM ioctl() timeout"},
    {0x8000703B, "Text file busy"},
    {0x8000703C, "No such attribute"},
    {0x8000703D, "State not recoverable"},
    {0x8000703E, "Previous owner died"},
    {0x8000703F, "Socket type not supported"},
    {0x80008000, "No mail daemon"},
    {0x80008001, "Unknown mail user"},
    {0x80008002, "Wrong password (mail)"},
    {0x80008003, "Mail unknown host"},
    {0x80008004, "Mail access error"},
    {0x80008005, "Unknown mail field"},
    {0x80008006, "No mail recipient"},
    {0x80008007, "Invalid mail"},
    {0x80009000, "No print server"},
    {0x8000A000, "Invalid device ioctl"},
    {0x8000A001, "No device memory"},
    {0x8000A002, "Bad drive number"},
    {0x8000A003, "No media present"},
    {0x8000A004, "Device unreadable"},
    {0x8000A005, "Device format error"},
    {0x8000A006, "Device timeout"},
    {0x8000A007, "Device recalibrate error"},
    {0x8000A008, "Device seek error"},
    {0x8000A009, "Device ID error"},
    {0x8000A00A, "Device read error"},
    {0x8000A00B, "Device write error"},
    {0x8000A00C, "Device not ready"},
    {0x8000A00D, "Device media changed"},
    {0x8000A00E, "Device media change requested"},
    {0x8000A00F, "Resource conflict"},
    {0x8000A010, "Configuration error"},
    {0x8000A011, "Disabled by user"},
    {0x8000A012, "Drive door open"},
    {0x8000A014, "Device check-sum error"},
    {0x8000A015, "Device stalled"},
    {0x8000A018, "Device data overrun"},
    {0x8000A019, "Device data underrun"},
    {0x8000A01A, "Device FIFO overrun"},
    {0x8000A01B, "Device FIFO underrun"},
    {0x8000A01C, "Device pending"},
    {0x8000A01D, "Multiple device errors"},
    {0x8000A01E, "Device too late"},
    {0xFFFFFFFF, "General system error"},
    {0x00000000, "No error"},
};

// The start of a kit's range of statuses and the word for it. A range has no end of its own: it
// reaches up to the next higher base. Each name carries its trailing space, since PlatformFallback
// joins it straight to "Error (".
struct ErrorBlock {
  status_t base;
  const char* name;
};

// The platform's kits, highest base first, as its fallback text names them.
constexpr ErrorBlock kBlocks[] = {
    {B_DEVICE_ERROR_BASE, "Device "},
    {B_PRINT_ERROR_BASE, "Print "},
    {B_MAIL_ERROR_BASE, "Mail Kit "},
    {B_POSIX_ERROR_BASE, "POSIX "},
    {B_STORAGE_ERROR_BASE, "Storage Kit "},
    {B_MIDI_ERROR_BASE, "Midi Kit "},
    {B_TRANSLATION_ERROR_BASE, "Translation Kit "},
    {B_MEDIA_ERROR_BASE, "Media Kit "},
    {B_INTERFACE_ERROR_BASE, "Interface Kit "},
    {B_APP_ERROR_BASE, "Application Kit "},
    {B_OS_ERROR_BASE, "OS "},
    {B_GENERAL_ERROR_BASE, "General "},
};

// Looks for an exact entry and gives null when there is none, which sends StatusText on to its
// other sources. The scan goes through the whole table and does not depend on its order. The text
// returned is a string literal, so it stays valid and is not to be freed.
const char* KnownText(status_t s) {
  for (const StatusDescription& entry : kTexts) {
    // The cast compares bit patterns: -1 becomes 0xFFFFFFFF and finds "General system error",
    // while 0 finds "No error".
    if (entry.status == uint32(s))
      return entry.text;
  }
  return nullptr;
}

// The text for a positive errno value, such as 2 for "No such file or directory". Callers pass the
// value already made positive.
std::string LinuxText(int e) {
  // Unlike strerror, this glibc call does not translate its text, so the result is the same in
  // every locale. It gives null for a number it does not know.
  const char* text = strerrordesc_np(e);
  if (text != nullptr)
    return text;
  // Reached for numbers inside the errno range that have no error assigned to them.
  return "Unknown error " + std::to_string(e);
}

// "Unknown <kit> Error (<value>)" for a value inside the platform's range.
std::string PlatformFallback(status_t s) {
  // Stays in place for a negative value above B_ERRORS_END, which lies outside the ranges of the
  // kits.
  const char* block = "Application ";
  if (s <= B_ERRORS_END) {
    // The first base at or below the value wins, so the blocks must stay sorted from the highest
    // down. Were the lowest base first, it would match every value that belongs to a later one.
    for (const ErrorBlock& candidate : kBlocks) {
      // For example 0x80001202, which has no entry in the table, lies below the Application Kit's
      // base but not below the OS one, and so gives "Unknown OS Error (-2147479038)".
      if (s >= candidate.base) {
        block = candidate.name;
        break;
      }
    }
  }
  // The value is printed as a signed decimal, not in the hexadecimal form of the table.
  return std::string("Unknown ") + block + "Error (" + std::to_string(s) + ")";
}

}  // namespace

// Gives a text for every value, never an empty one for lack of a match.
std::string StatusText(status_t s) {
  // The table has to come first: it holds 0 and -1, which the range tests below leave out, and the
  // exact platform texts, which would otherwise get the general fallback.
  if (const char* text = KnownText(s))
    return text;
  // A plain errno value, as system calls leave it: 13 reads "Permission denied".
  if (s >= 1 && s <= kMaxErrno)
    return LinuxText(s);
  // A negated errno value, so -13 reads the same as 13. The range starts at -2 because -1 is the
  // platform's general error and was answered by the table. The lower bound also keeps the
  // negation from overflowing.
  if (s <= -2 && s >= -kMaxErrno)
    return LinuxText(-s);
  // What is left below zero is a platform status without an entry, such as 0x8000A013, a gap in
  // the device errors, which reads "Unknown Device Error (-2147442669)".
  if (s < 0)
    return PlatformFallback(s);
  // Only positive values above kMaxErrno get here, since 0 is in the table. The wording matches
  // the one LinuxText uses for a number without a description.
  return "Unknown error " + std::to_string(s);
}
