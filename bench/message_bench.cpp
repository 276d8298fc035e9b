// Calibration: turning a message into bytes and back, against copying the
// same number of bytes. Every message the system keeps or sends goes
// through these two steps, so this ratio sets the scale of the others.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Figures.h"
#include "app/AppDefs.h"
#include "app/Message.h"

namespace {

// What a client sends to read a Field's Value three specifiers deep.
BMessage ValueRequest() {
  BMessage request(B_GET_PROPERTY);
  request.AddSpecifier("Value");
  request.AddSpecifier("Field", "Source");
  request.AddSpecifier("Command", "Command 00000");
  return request;
}

// The shape of an archived Command with three Fields and UserData.
BMessage CommandArchive() {
  BMessage archive(B_ARCHIVED_OBJECT);
  archive.AddString("class", "Command");
  archive.AddString("_name", "Command 00000");
  archive.AddString("Template", "cp Options Source Destination && echo copied Source");
  archive.AddString("Trigger", "0 0 31 2 *");
  archive.AddBool("Subsidiary", false);
  BMessage userData(0x44415441);  // 'DATA'
  userData.AddString("Comment", "Copies a folder of photographs to the backup disk");
  archive.AddMessage("UserData", &userData);
  for (const char* name : {"Source", "Destination", "Options"}) {
    BMessage field(B_ARCHIVED_OBJECT);
    field.AddString("class", "Field");
    field.AddString("_name", name);
    field.AddString("Value", "/home/someone/Pictures/Command 00000");
    field.AddMessage("UserData", &userData);
    archive.AddMessage("FieldList", &field);
  }
  return archive;
}

BMessage Sample(int which) { return which == 0 ? ValueRequest() : CommandArchive(); }

void BM_FlattenUnflatten(benchmark::State& state) {
  const BMessage message = Sample(state.range(0));
  std::string bytes;
  for (auto _ : state) {
    bytes.clear();
    message.Flatten(&bytes);
    BMessage copy;
    copy.Unflatten(bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.what);
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_FlattenUnflatten)->Arg(0)->Arg(1);

// Two copies of the flattened size, as Flatten and Unflatten each pass
// over the bytes once.
void BM_CopyBaseline(benchmark::State& state) {
  std::string bytes;
  Sample(state.range(0)).Flatten(&bytes);
  std::vector<char> there(bytes.size()), back(bytes.size());
  for (auto _ : state) {
    std::memcpy(there.data(), bytes.data(), bytes.size());
    benchmark::ClobberMemory();
    std::memcpy(back.data(), there.data(), there.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_CopyBaseline)->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
  BenchResults results;
  if (!results.Run(&argc, argv)) return 1;
  const char* labels[] = {"request", "Command archive"};
  for (int which = 0; which < 2; which++) {
    std::string bytes;
    Sample(which).Flatten(&bytes);
    std::string arg = std::to_string(which);
    PrintRatioFigure("Flatten+Unflatten " + std::string(labels[which]) + " (" +
                         std::to_string(bytes.size()) + " B) vs two memcpy",
                     results.Seconds("BM_FlattenUnflatten/" + arg),
                     results.Seconds("BM_CopyBaseline/" + arg), 0);
  }
  return 0;
}
