/*
 * Updates several radios at once, one thread per port, and ends with a summary table. RunFleet
 * starts a thread per port running UpdateOne, which drives an UpdateSession through a FleetHost
 * until the session ends or the stop signal is raised, then fills that radio's own RadioResult.
 * Each FleetHost writes what a window would show into the shared Board under its lock, while the
 * main thread redraws the board a few times a second until every thread has counted itself done.
 * All threads share one EsnRegistry, so a radio connected on two ports is refused on the second.
 * After the joins come the table and per-port advice, and the exit status: 130 when stopped, 1 on
 * any failure or radio not updated, else 0.
 */
#include "Fleet.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/TimerSchedule.h"
#include "app/UpdateSession.h"
#include "platform/Clock.h"
#include "platform/SerialDevice.h"
#include "platform/StopSignal.h"

namespace p25 {

namespace {

// What one radio shows, as its session's window would; written by the radio's thread, read by the
// display under the board's lock.
struct RadioView {
  std::string port;
  std::string activity;
  std::string error;
  int percent = 0;
  std::string bytes;
  std::string time;
  bool finished = false;
};

struct RadioResult {
  UpdateOutcome outcome = UpdateOutcome::NotStarted;
  int32_t serial = 0;
  std::string esn;
  std::string family = "-";
  std::string errorLine;
  std::string radioState;
  std::string stoppedIn;
  std::string logPath;
  uint64_t ms = 0;
};

// The one display: a live line per radio on a terminal, plain lines prefixed by the port otherwise.
class Board {
public:
  // Every per-radio vector is sized by radios, and each radio index passed to the board must stay
  // below that count.
  Board(std::FILE* out, bool interactive, Clock& clock, size_t radios)
      : out_(out), interactive_(interactive), clock_(clock), views_(radios), lastLineMs_(radios, 0),
        lastLine_(radios) {}

  void SetPort(size_t radio, const std::string& port) {
    std::lock_guard lock(mutex_);
    views_[radio].port = port;
  }
  // The change runs while the board's mutex is held, so it must not call back into the Board: the
  // mutex is not recursive.
  template <typename Change>
  void Update(size_t radio, Change change) {
    std::lock_guard lock(mutex_);
    change(views_[radio]);
  }
  // A line that must be seen whatever the pace: notices, answers, errors.
  void Event(size_t radio, const std::string& text) {
    std::lock_guard lock(mutex_);
    // The live board is erased first, so the event stays above it and the next Draw puts the board
    // back below.
    ClearLive();
    std::fprintf(out_, "%s: %s\n", views_[radio].port.c_str(), text.c_str());
    std::fflush(out_);
  }
  // Called by the main thread a few times a second.
  void Draw() {
    std::lock_guard lock(mutex_);
    if (interactive_) {
      ClearLive();
      // "\033[K" erases the rest of each row, so a shorter line leaves no tail of the longer one
      // drawn there before; liveLines_ tells ClearLive how many rows to go back up.
      for (const RadioView& view : views_) std::fprintf(out_, "\033[K%s\n", Line(view).c_str());
      liveLines_ = views_.size();
      std::fflush(out_);
      return;
    }
    const uint64_t now = clock_.ElapsedMs();
    for (size_t i = 0; i < views_.size(); ++i) {
      const std::string line = Line(views_[i]);
      // A radio's line is printed only when it changed and its last print was at least 1000 ms
      // ago; 0 means never printed. For example, a line printed at 800 ms and changed at 1500 ms
      // is skipped, and is printed on a later pass if it still differs.
      if (line == lastLine_[i] || (lastLineMs_[i] != 0 && now - lastLineMs_[i] < 1000)) continue;
      lastLine_[i] = line;
      lastLineMs_[i] = now;
      std::fprintf(out_, "%s\n", line.c_str());
    }
    std::fflush(out_);
  }
  void EndLive() {
    std::lock_guard lock(mutex_);
    ClearLive();
  }

private:
  // An error outranks the activity, and "starting" stands in until the first activity; a finished
  // radio drops its readouts.
  static std::string Line(const RadioView& view) {
    std::string line = view.port + ": ";
    line += view.error.empty() ? (view.activity.empty() ? std::string("starting") : view.activity) : view.error;
    if (!view.finished) {
      line += "  " + std::to_string(view.percent) + "%";
      if (!view.bytes.empty()) line += "  bytes remaining " + view.bytes;
      if (!view.time.empty()) line += "  time remaining " + view.time;
    }
    return line;
  }
  void ClearLive() {
    if (!interactive_ || liveLines_ == 0) return;
    // Goes up the rows drawn last, back to the first column, then erases to the end of the screen.
    std::fprintf(out_, "\033[%zuA\r\033[J", liveLines_);
    liveLines_ = 0;
  }

  std::mutex mutex_;
  std::FILE* out_;
  bool interactive_;
  Clock& clock_;
  std::vector<RadioView> views_;
  std::vector<uint64_t> lastLineMs_;
  std::vector<std::string> lastLine_;
  size_t liveLines_ = 0;
};

// The engine's window for one radio of several: it keeps what a window would show on the board.
class FleetHost final : public UpdateHost {
public:
  FleetHost(Board& board, size_t radio, CliAnswer answer, Clock& clock)
      : board_(board), radio_(radio), answer_(answer), clock_(clock) {}

  // Always answers true.
  bool Show(const UpdateView& values) override {
    // The engine shows the Please-Wait window the moment it opens or closes it: such a view says only that.
    if (values.pleaseWait != pleaseWait_) {
      pleaseWait_ = values.pleaseWait;
      if (pleaseWait_) board_.Event(radio_, "Please Wait. Do not disconnect the radio while the orange LED is lit.");
      return true;
    }
    board_.Update(radio_, [&](RadioView& view) {
      // find_first_not_of gives npos for an empty or all-blank activity, so either keeps the
      // previous activity on the board.
      if (values.ActivityText.find_first_not_of(' ') != std::string::npos) view.activity = values.ActivityText;
      view.error = values.ErrorText;
      view.percent = values.overallPercent;
      view.bytes = values.bytesShown ? values.BytesRemainingText : std::string();
      view.time = values.timeShown ? values.TimeRemainingText : std::string();
    });
    return true;
  }
  void ShowMessage(const std::string& text) override { board_.Event(radio_, "Notice: " + text); }
  void StartTimer(int id, uint32_t periodMs) override { timers_.Start(id, periodMs, clock_.ElapsedMs()); }
  void StopTimer(int id) override { timers_.Stop(id); }
  // Nobody is asked: any answer other than Yes, Ask included, returns false.
  bool AskYesNo(const std::string& text) override {
    board_.Event(radio_, text);
    board_.Event(radio_, answer_ == CliAnswer::Yes ? "Answered Yes (--yes)." : "Answered No (--no).");
    return answer_ == CliAnswer::Yes;
  }
  void Beep() override {}

  TimerSchedule& Timers() { return timers_; }

private:
  Board& board_;
  size_t radio_;
  CliAnswer answer_;
  Clock& clock_;
  TimerSchedule timers_;
  bool pleaseWait_ = false;
};

// Which port has which radio: one radio connected twice must not be updated twice at once.
class EsnRegistry {
public:
  // The first port to claim an ESN keeps it for the whole run; a repeat claim from the same port
  // gets an empty string, and any other port gets the refusal text.
  std::string Claim(const std::string& esn, const std::string& port) {
    std::lock_guard lock(mutex_);
    auto [it, added] = owners_.emplace(esn, port);
    if (added || it->second == port) return {};
    return "This radio (ESN " + esn + ") is already being updated on " + it->second;
  }

private:
  std::mutex mutex_;
  std::map<std::string, std::string> owners_;
};

// One radio's whole update, on its own thread; the session and everything it owns live on this thread.
void UpdateOne(const CliOptions& options, size_t radio, std::string (*deviceName)(const std::string&), Clock& clock,
               const StopSignal& stop, Board& board, EsnRegistry& registry, RadioResult& result) {
  // A reference into options.ports, which outlives this thread; the ESN claim below captures it.
  const std::string& port = options.ports[radio];
  const uint64_t started = clock.ElapsedMs();
  FleetHost host(board, radio, options.answer, clock);
  UpdateSession session(CreateSystemSerialDevice(), clock, host);
  session.Start(options.firmwareDir);
  UpdateEngine& engine = session.Engine();
  if (!options.recoveryDir.empty()) engine.SetRecoveryDirectory(options.recoveryDir);
  // The registry and port are captured by reference; both outlive the session, which is local to
  // this function.
  engine.SetEsnClaim([&registry, &port](const std::string& esn) { return registry.Claim(esn, port); });
  session.Select({.name = port, .device = deviceName(port)}, options.baudIndex);
  SupportLogOptions log = LogOptionsFor(options);
  // Support-log notices become board events, so they print above the live lines.
  log.notice = [&board, radio](const std::string& text) { board.Event(radio, "Notice: " + text); };
  session.KeepSupportLog(std::move(log));
  session.WatchStop(&stop);
  session.PressUpdate();
  // Each pass checks the stop first, recording the active step's name before Cancel changes it,
  // then pumps one timer; PumpOnce answering false also ends the loop.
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
  // For a failed radio this field carries the failure advice, which the summary prints in place of
  // a state.
  result.radioState = result.outcome == UpdateOutcome::Failed ? session.FailureAdvice() : session.RadioState();
  // The log is closed before its path is taken, and a log that failed leaves logPath empty.
  session.Log()->Close();
  if (!session.Log()->Failed()) result.logPath = session.Log()->Path();
  result.ms = clock.ElapsedMs() - started;
  // Marks the radio finished, so Line drops its percent and remaining readouts.
  board.Update(radio, [&](RadioView& view) { view.finished = true; });
  if (result.outcome == UpdateOutcome::Failed) board.Event(radio, result.errorLine);
}

// Minutes are not wrapped into hours: 125400 ms is 125 s and gives "2:05", and 3600000 ms gives
// "60:00".
std::string Duration(uint64_t ms) {
  const uint64_t s = ms / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(s / 60),
                static_cast<unsigned long long>(s % 60));
  return text;
}

}  // namespace

int RunFleet(const CliOptions& options, std::string (*deviceName)(const std::string&), Clock& clock, StopSignal& stop,
             std::FILE* out, bool interactive) {
  const size_t count = options.ports.size();
  Board board(out, interactive, clock, count);
  for (size_t i = 0; i < count; ++i) board.SetPort(i, options.ports[i]);
  EsnRegistry registry;
  std::vector<RadioResult> results(count);
  std::vector<std::thread> threads;
  threads.reserve(count);
  std::mutex doneMutex;
  size_t done = 0;
  for (size_t i = 0; i < count; ++i) {
    // Each thread writes only its own results[i]; the shared done counter is guarded by doneMutex.
    threads.emplace_back([&, i] {
      UpdateOne(options, i, deviceName, clock, stop, board, registry, results[i]);
      std::lock_guard lock(doneMutex);
      ++done;
    });
  }
  // Drawing goes on until every thread has counted itself done; a raised stop only shortens the
  // wait, and each thread ends its session itself.
  for (;;) {
    {
      std::lock_guard lock(doneMutex);
      if (done == count) break;
    }
    board.Draw();
    // The stop wakes this at once, so Ctrl-C is seen without waiting out the pace.
    stop.Wait(interactive ? 200'000 : 250'000);
  }
  // The threads are joined before their results are read.
  for (std::thread& thread : threads) thread.join();
  // One last draw shows the final lines, then the live board is erased so the table starts below
  // it.
  board.Draw();
  board.EndLive();

  // Fixed widths: a longer entry pushes the rest of its row to the right.
  std::fprintf(out, "\n%-20s %-10s %-9s %-6s %-8s %s\n", "Port", "Serial", "ESN", "Family", "Time", "Result");
  bool anyFailed = false;
  for (size_t i = 0; i < count; ++i) {
    const RadioResult& r = results[i];
    std::string outcome;
    switch (r.outcome) {
      case UpdateOutcome::Completed: outcome = "Update Completed Succesfully"; break;
      case UpdateOutcome::Failed:
        outcome = r.errorLine;
        anyFailed = true;
        break;
      case UpdateOutcome::Cancelled: outcome = "Cancelled during \"" + r.stoppedIn + "\""; break;
      default: outcome = "Not updated"; anyFailed = true; break;
    }
    std::fprintf(out, "%-20s %-10s %-9s %-6s %-8s %s\n", options.ports[i].c_str(),
                 r.serial != 0 ? std::to_string(r.serial).c_str() : "-", r.esn.empty() ? "-" : r.esn.c_str(),
                 r.family.c_str(), Duration(r.ms).c_str(), outcome.c_str());
  }
  // For each radio that did not complete: its state or advice, and its support log when one was
  // kept.
  for (size_t i = 0; i < count; ++i) {
    const RadioResult& r = results[i];
    if (r.outcome == UpdateOutcome::Completed) continue;
    std::fprintf(out, "%s: %s\n", options.ports[i].c_str(), r.radioState.c_str());
    if (!r.logPath.empty()) std::fprintf(out, "%s: Support log: %s\n", options.ports[i].c_str(), r.logPath.c_str());
  }
  std::fflush(out);
  // A stop raised at any time, even after every radio completed, makes the status 130.
  if (stop.Raised()) return 130;
  return anyFailed ? 1 : 0;
}

}  // namespace p25
