// p25update-cli: the update engine driven from a terminal, for scripts, service benches and headless
// machines. It takes the same path through the engine as the window.
#include <filesystem>
#include <cstdio>
#include <string>
#include <vector>

#include "Bench.h"
#include "CliOptions.h"
#include "Fleet.h"
#include "HistoryCommands.h"
#include "TerminalHost.h"
#include "Version.h"
#include "app/UpdateSession.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/CurrentDirectory.h"
#include "platform/PortTable.h"
#include "platform/SerialDevice.h"
#include "platform/StopSignal.h"
#include "radio/RadioLink.h"

using namespace p25;

namespace {

// Raised by Ctrl-C: pauses end at once and no further request goes to the radio. It is never
// destroyed: the handler and the system clock may still reach it while the program exits.
StopSignal* const stopSignal = new StopSignal;

constexpr char kStoppingNote[] =
    "\nStopping before the next request to the radio (Ctrl-C again to quit at once)...\n";

void PrintVersions(TerminalHost& host) {
  struct Row {
    const char* family;
    int controlCaption, controlLabel, dspCaption, dspLabel;
  };
  for (const Row& row : {Row{"503+", kIdCaption503Control, kIdVersion503Control, kIdCaption503Dsp, kIdVersion503Dsp},
                         Row{"501", kIdCaption501Control, kIdVersion501Control, kIdCaption501Dsp, kIdVersion501Dsp}}) {
    std::printf("%s\n", row.family);
    if (host.Visible(row.controlCaption) && host.Visible(row.controlLabel))
      std::printf("  %s %s\n", host.Text(row.controlCaption).c_str(), host.Text(row.controlLabel).c_str());
    if (host.Visible(row.dspCaption) && host.Visible(row.dspLabel))
      std::printf("  %s %s\n", host.Text(row.dspCaption).c_str(), host.Text(row.dspLabel).c_str());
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
  const bool interactive = IsTerminal(human) && IsTerminal(stdin);
  if (options->bench && !options->versions) {
    clock.WatchStop(stopSignal);
    StopOnInterrupt(*stopSignal, kStoppingNote);
    return RunBench(*options, DeviceNameFor, clock, *stopSignal, human, IsTerminal(human));
  }
  if (options->ports.size() > 1 && !options->versions) {
    clock.WatchStop(stopSignal);
    StopOnInterrupt(*stopSignal, kStoppingNote);
    return RunFleet(*options, DeviceNameFor, clock, *stopSignal, human, IsTerminal(human));
  }
  TerminalHost host(human, stdin, interactive, options->answer, clock);
  PortTable ports;
  ports.Add(options->port, DeviceNameFor(options->port));
  UpdateSession session(CreateSystemSerialDevice(), clock, host, ports);
  host.Attach(&session.Link());
  host.SetDevice(DeviceNameFor(options->port));

  // The window's start-up, all before anything is sent to the radio.
  session.Start(options->firmwareDir, !options->versions);
  if (options->versions) {
    PrintVersions(host);
    return 0;
  }
  UpdateEngine& engine = session.Engine();
  if (!options->recoveryDir.empty()) engine.SetRecoveryDirectory(options->recoveryDir, {CurrentDirectory()});
  session.Select(0, options->baudIndex);
  SupportLogOptions logOptions = LogOptionsFor(*options);
  logOptions.notice = [&host](const std::string& text) {
    host.FinishLine();
    std::fprintf(stderr, "p25update-cli: %s\n", text.c_str());
  };
  session.KeepSupportLog(std::move(logOptions));
  HistoryOptions historyOptions = HistoryOptionsFor(*options);
  historyOptions.notice = [&host](const std::string& text) {
    host.FinishLine();
    std::fprintf(stderr, "p25update-cli: %s\n", text.c_str());
  };
  ServiceHistory history(std::move(historyOptions));
  history.Attach(session);
  const auto printRecord = [&] {
    if (options->json && !history.LastRecord().empty()) std::printf("%s\n", history.LastRecord().c_str());
  };
  // Where support finds the whole story of an update that did not complete.
  auto printLogPath = [&session, human] {
    SupportLog& log = *session.Log();
    log.Close();
    if (!log.Failed() && !log.Path().empty()) std::fprintf(human, "Support log: %s\n", log.Path().c_str());
  };

  clock.WatchStop(stopSignal);
  session.WatchStop(stopSignal);
  host.SetQuestionNote([&engine]() -> std::string {
    const auto record = engine.RecoveryRecord();
    if (!record || *record == 0) return {};
    return "This radio (ESN " + engine.RadioEsn() + ") has a recovery record: serial number " +
           std::to_string(*record) + " will be written back when the update completes.";
  });

  StopOnInterrupt(*stopSignal, kStoppingNote);

  session.PressUpdate();
  while (session.Running()) {
    if (Interrupted()) {
      const UpdateState step = session.ActiveStep();
      session.Cancel();
      host.FinishLine();
      std::fprintf(human, "Update cancelled during \"%s\". %s\n", UpdateStateName(step), session.RadioState().c_str());
      printLogPath();
      printRecord();
      return 130;
    }
    if (!host.Timers().PumpOnce(engine, clock)) break;
  }
  host.FinishLine();
  const bool completed = session.Outcome() == UpdateOutcome::Completed;
  if (completed && session.SerialNumber() != 0)
    std::fprintf(human, "Radio serial number: %d\n", session.SerialNumber());
  if (!completed) {
    std::fprintf(human, "%s\n", session.FailureAdvice().c_str());
    printLogPath();
  }
  printRecord();
  return completed ? 0 : 1;
}
