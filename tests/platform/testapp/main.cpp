// The test application as a program, for driving it with kalvanectl.
// Its only argument is the pulse rate in µs; it says "ready" on standard
// output when its loop has started.
#include <cstdio>
#include <cstdlib>

#include "TestApp.h"

class ReadyApp : public TestApp {
 public:
  using TestApp::TestApp;
  void ReadyToRun() override {
    TestApp::ReadyToRun();
    std::printf("ready\n");
    std::fflush(stdout);
  }
};

int main(int argc, char** argv) {
  ReadyApp app(argc > 1 ? std::atoll(argv[1]) : 0);
  if (app.InitCheck() != B_OK) {
    std::fprintf(stderr, "testapp: %s\n", StatusText(app.InitCheck()).c_str());
    return 2;
  }
  app.Run();
  return 0;
}
