#include "UpdateRadios.h"

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Displays.h"
#include "HistoryCommands.h"
#include "TerminalHost.h"
#include "app/Explanation.h"
#include "app/UpdateSession.h"
#include "platform/Clock.h"
#include "platform/CurrentDirectory.h"
#include "platform/PortTable.h"
#include "platform/SerialDevice.h"
#include "platform/StopSignal.h"

namespace p25 {

// One radio's whole update; the session and everything it owns live on the calling thread.
void UpdateOne(const CliOptions& options, size_t radio, const std::string& port, Clock& clock, const StopSignal& stop,
               RadioDisplay& display, std::FILE* in, EsnRegistry& registry, RadioResult& result) {
  const uint64_t started = clock.ElapsedMs();
  TerminalHost host(display, radio, in, options.answer, clock);
  UpdateSession session(CreateSystemSerialDevice(), clock, host);
  session.Start(options.firmwareDir);
  UpdateEngine& engine = session.Engine();
  if (!options.recoveryDir.empty()) engine.SetRecoveryDirectory(options.recoveryDir, {CurrentDirectory()});
  engine.SetEsnClaim([&registry, &port](const std::string& esn) { return registry.Claim(esn, port); });
  session.Select({.name = port, .device = DeviceNameFor(port)}, options.baudIndex);
  SupportLogOptions log = LogOptionsFor(options);
  log.notice = [&display, radio](const std::string& text) { display.LogTrouble(radio, text); };
  session.KeepSupportLog(std::move(log));
  HistoryOptions historyOptions = HistoryOptionsFor(options);
  historyOptions.notice = [&display, radio](const std::string& text) { display.LogTrouble(radio, text); };
  ServiceHistory history(std::move(historyOptions));
  history.Attach(session);
  session.WatchStop(&stop);
  host.WatchStop(&stop);
  // A No the program gave for want of a person is not the user's stop the error line names.
  const auto reason = [&session, &engine, &host, &port] {
    std::string text = session.FailureReason();
    if (text.empty() && !host.AnsweredNoBy().empty())
      text = AnsweredForYouReason(port, engine.RadioAnswered(), host.AnsweredNoBy());
    return text;
  };
  host.SetFailureReason(reason);
  host.SetQuestionNote([&session] { return session.QuestionNote(); });
  session.PressUpdate();
  while (session.Running()) {
    if (stop.Raised()) {
      result.stoppedIn = UpdateStateName(session.ActiveStep());
      session.Cancel();
      break;
    }
    if (!host.Timers().PumpOnce(engine, clock)) break;
  }
  result.outcome = session.Outcome();
  result.serial = session.SerialNumber();
  result.esn = session.Esn();
  if (const char* family = engine.FamilyText(); *family != '\0') result.family = family;
  result.errorLine = session.ErrorLine();
  if (result.outcome == UpdateOutcome::Failed) result.reason = reason();
  result.radioState = session.RadioState();
  result.failureAdvice = session.FailureAdvice();
  session.Log()->Close();
  // The log's outcome is the engine's ("stopped by user"): who answered for the user is known only here.
  if (result.outcome == UpdateOutcome::Failed && !host.AnsweredNoBy().empty())
    session.Log()->Postscript("Reason     " + result.reason);
  if (!session.Log()->Failed()) result.logPath = session.Log()->Path();
  result.record = history.LastRecord();
  result.ms = clock.ElapsedMs() - started;
  display.Finished(radio, result);
}

int UpdateRadios(const CliOptions& options, Clock& clock, StopSignal& stop, RadioDisplay& display, std::FILE* in) {
  const size_t count = options.ports.size();
  EsnRegistry registry;
  std::vector<RadioResult> results(count);
  std::vector<std::thread> threads;
  threads.reserve(count);
  std::mutex doneMutex;
  size_t done = 0;
  for (size_t i = 0; i < count; ++i) {
    threads.emplace_back([&, i] {
      UpdateOne(options, i, options.ports[i], clock, stop, display, in, registry, results[i]);
      std::lock_guard lock(doneMutex);
      ++done;
    });
  }
  bool noted = false;
  for (;;) {
    {
      std::lock_guard lock(doneMutex);
      if (done == count) break;
    }
    // Told here rather than by the signal handler, so that it takes its place above the live lines.
    if (stop.Raised() && !noted) {
      noted = true;
      display.Note(kStoppingText);
    }
    display.Draw();
    // The stop wakes this at once, so Ctrl-C is seen without waiting out the pace.
    stop.Wait(display.DrawPeriodMicros());
  }
  for (std::thread& thread : threads) thread.join();
  const int status = display.Conclude(results, stop.Raised());
  // Each radio's service record, for scripts: standard output carries nothing else with --json.
  if (options.json) {
    for (const RadioResult& r : results)
      if (!r.record.empty()) std::printf("%s\n", r.record.c_str());
    std::fflush(stdout);
  }
  return status;
}

}  // namespace p25
