// p25update-cli: the update engine driven from a terminal, for scripts, service benches and headless
// machines. It takes the same path through the engine as the window.
#include <filesystem>
#include <cstdio>
#include <string>
#include <vector>

#include "Bench.h"
#include "CliOptions.h"
#include "Displays.h"
#include "HistoryCommands.h"
#include "TerminalHost.h"
#include "UpdateRadios.h"
#include "Version.h"
#include "app/UpdateSession.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/PortTable.h"
#include "platform/SerialDevice.h"
#include "platform/StopSignal.h"

using namespace p25;

namespace {

// Raised by Ctrl-C: pauses end at once and no further request goes to the radio. It is never
// destroyed: the handler and the system clock may still reach it while the program exits.
StopSignal* const stopSignal = new StopSignal;

void PrintVersions(const VersionArea& area) {
  for (const auto& [family, box] : {std::pair{"503+", &area.family503}, std::pair{"501", &area.family501}}) {
    std::printf("%s\n", family);
    if (box->control.shown) std::printf("  %s %s\n", box->controlCaption.c_str(), box->control.text.c_str());
    if (box->dspCaptionShown && box->dsp.shown)
      std::printf("  %s %s\n", box->dspCaption.c_str(), box->dsp.text.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto options = ParseCliOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::fprintf(stderr, "p25update-cli: %s\nTry 'p25update-cli --help' for more information.\n", error.c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(CliUsage(), stdout);
    return 0;
  }
  if (options->version) {
    std::printf("p25update-cli %s\n", P25_VERSION);
    return 0;
  }
  if (options->showHistory) return ShowHistory(*options, stdout, stderr);
  if (options->verifyHistory) return VerifyHistoryFile(*options, stdout, stderr);
  if (options->listPorts) {
    const PortTable ports = SystemPortTable();
    for (int row = 0; row < ports.Size(); ++row)
      std::printf("%s\n", ports.Shown(row, ports.deviceNames[static_cast<size_t>(row)]).c_str());
    return 0;
  }

  if (!options->firmwareDir.empty() && !std::filesystem::is_directory(options->firmwareDir)) {
    std::fprintf(stderr, "p25update-cli: --firmware-dir %s is not a folder\n", options->firmwareDir.c_str());
    return 2;
  }
  Clock& clock = SystemClock();
  // With --json, standard output carries only the results; what a person reads goes to standard error.
  std::FILE* const human = options->json && !options->versions ? stderr : stdout;
  if (options->bench && !options->versions) {
    clock.WatchStop(stopSignal);
    StopOnInterrupt(*stopSignal, "");
    return RunBench(*options, clock, *stopSignal, human, EnableLiveLines(human));
  }
  // One radio answers its question on the terminal; several need --yes or --no.
  const bool one = options->ports.size() == 1;
  const bool interactive = one ? IsTerminal(human) && IsTerminal(stdin) : IsTerminal(human);
  const auto display = MakeDisplay(options->versions ? std::vector<std::string>{options->port} : options->ports,
                                   human, interactive && EnableLiveLines(human), clock);
  if (options->versions) {
    // The window's start-up, nothing sent to any radio.
    TerminalHost host(*display, 0, nullptr, options->answer, clock);
    UpdateSession session(CreateSystemSerialDevice(), clock, host);
    session.Start(options->firmwareDir, false);
    PrintVersions(*session.Engine().View().versions);
    return 0;
  }
  clock.WatchStop(stopSignal);
  StopOnInterrupt(*stopSignal, "");
  return UpdateRadios(*options, clock, *stopSignal, *display, one && interactive ? stdin : nullptr);
}
