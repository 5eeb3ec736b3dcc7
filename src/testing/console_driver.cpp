// A small program that drives the host console for the terminal tests: it
// plays a named scenario (console_scenarios.hpp), or echoes the keys it polls
// ("keys": prints "ready", then each key's codes, until the key x), or
// shows nothing at all ("nothing").
#include <sys/mman.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "host/host_console.hpp"
#include "testing/console_scenarios.hpp"

namespace {

constexpr const char* scenarioNames[] = {"nothing", "status", "lines", "report",
                                         "poll",    "fault",  "keys"};

bool isScenario(const std::string& name) {
  for (const char* known : scenarioNames) {
    if (name == known) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quorvex;
  const std::string scenario = argc > 1 ? argv[1] : "";
  // A misspelt scenario must fail the test that names it, not pass as a
  // run that did nothing; checked before the terminal is touched.
  if (!isScenario(scenario)) {
    std::fprintf(stderr, "console_driver: unknown scenario '%s'\n", scenario.c_str());
    return 2;
  }
  HostConsole host;
  Console& console = host.console();
  if (scenario == "status") {
    scenarios::statusScreen(console);
  } else if (scenario == "lines") {
    scenarios::plainLines(console);
  } else if (scenario == "report") {
    console.clearScreen();
    console.reportLine("File not found in module QUORVEX  at address 0001:0002");
    if (console.inputAndOutputAreConsole()) console.closingLine("Hit any key to return to system");
  } else if (scenario == "poll") {
    // Three polls of redirected input, each shown as its codes or "none".
    for (int i = 0; i < 3; ++i) {
      const Text key = console.pollKey();
      console.printText(key.empty() ? "none" : "key " + key, PrintEnding::lineEnd);
    }
  } else if (scenario == "fault") {
    // A real fault while the screen is in use: a write to a read-only page.
    console.clearScreen();
    console.printText("ready", PrintEnding::lineEnd);
    console.finish();
    void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page != MAP_FAILED) *static_cast<volatile char*>(page) = 1;
  } else if (scenario == "keys") {
    console.clearScreen();
    console.printText("ready", PrintEnding::lineEnd);
    console.finish();
    for (;;) {
      const Text key = console.pollKey();
      if (key == "x") break;
      if (!key.empty()) {
        std::string codes = "key";
        for (char c : key) codes += " " + std::to_string(static_cast<unsigned char>(c));
        console.printText(codes, PrintEnding::lineEnd);
        console.finish();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  console.finish();
  return 0;
}
