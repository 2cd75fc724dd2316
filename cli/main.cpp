// p25update-cli: the update engine driven from a terminal, for scripts, service benches and headless
// machines. It takes the same path through the engine as the window.
#include <filesystem>
#include <cstdio>
#include <string>
#include <vector>

#include "CliOptions.h"
#include "Fleet.h"
#include "TerminalHost.h"
#include "Version.h"
#include "app/UpdateSession.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/PortTable.h"
#include "platform/SerialDevice.h"
#include "platform/StopSignal.h"
#include "radio/RadioLink.h"

using namespace p25;

namespace {

constexpr char kStoppingNote[] =
    "\nStopping before the next request to the radio (Ctrl-C again to quit at once)...\n";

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
    std::fprintf(stderr, "p25update-cli: %s\n\n%s", error.c_str(), CliUsage());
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
  const bool interactive = IsTerminal(stdout) && IsTerminal(stdin);
  if (options->ports.size() > 1 && !options->versions) {
    StopSignal stop;
    clock.WatchStop(&stop);
    StopOnInterrupt(stop, kStoppingNote);
    return RunFleet(*options, DeviceNameFor, clock, stop, stdout, IsTerminal(stdout));
  }
  TerminalHost host(stdout, stdin, interactive, options->answer, clock);
  UpdateSession session(CreateSystemSerialDevice(), clock, host);
  host.Attach(&session.Link());
  host.SetDevice(DeviceNameFor(options->port));

  // The window's start-up, all before anything is sent to the radio.
  session.Start(options->firmwareDir, !options->versions);
  if (options->versions) {
    PrintVersions(*session.Engine().View().versions);
    return 0;
  }
  UpdateEngine& engine = session.Engine();
  if (!options->recoveryDir.empty()) engine.SetRecoveryDirectory(options->recoveryDir);
  session.Select({.name = options->port, .device = DeviceNameFor(options->port)}, options->baudIndex);
  SupportLogOptions logOptions = LogOptionsFor(*options);
  logOptions.notice = [&host](const std::string& text) {
    host.FinishLine();
    std::fprintf(stderr, "p25update-cli: %s\n", text.c_str());
  };
  session.KeepSupportLog(std::move(logOptions));
  // Where support finds the whole story of an update that did not complete.
  auto printLogPath = [&session] {
    SupportLog& log = *session.Log();
    log.Close();
    if (!log.Failed() && !log.Path().empty()) std::printf("Support log: %s\n", log.Path().c_str());
  };

  StopSignal stop;
  clock.WatchStop(&stop);
  session.WatchStop(&stop);
  host.SetQuestionNote([&engine]() -> std::string {
    const auto record = engine.RecoveryRecord();
    if (!record || *record == 0) return {};
    return "This radio (ESN " + engine.RadioEsn() + ") has a recovery record: serial number " +
           std::to_string(*record) + " will be written back when the update completes.";
  });

  StopOnInterrupt(stop, kStoppingNote);

  session.PressUpdate();
  while (session.Running()) {
    if (Interrupted()) {
      const UpdateState step = session.ActiveStep();
      session.Cancel();
      host.FinishLine();
      std::printf("Update cancelled during \"%s\". %s\n", UpdateStateName(step), session.RadioState().c_str());
      printLogPath();
      return 130;
    }
    if (!host.Timers().PumpOnce(engine, clock)) break;
  }
  host.FinishLine();
  const bool completed = session.Outcome() == UpdateOutcome::Completed;
  if (completed && session.SerialNumber() != 0) std::printf("Radio serial number: %d\n", session.SerialNumber());
  if (!completed) {
    std::printf("%s\n", session.FailureAdvice().c_str());
    printLogPath();
  }
  return completed ? 0 : 1;
}
