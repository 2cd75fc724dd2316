/*
 * Runs the service bench: one thread per port position, each driving a BenchPosition that waits
 * for a radio, updates it through UpdateOne and waits for it to leave, while the calling thread
 * rescans the ports, redraws the board and decides when to end. Positions report to one shared
 * BenchBoard, which shows phase changes and progress as a live screen on a terminal, or as
 * throttled plain lines otherwise. Two signals steer the end: Ctrl-C raises both the stop and the
 * end, while reaching --bench-count raises only the end, so only Ctrl-C stops an update already
 * running. Run returns 130, 1 or 0 once every position thread has finished.
 */
#include "Bench.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "Displays.h"
#include "UpdateRadios.h"
#include "app/BenchPosition.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/PortTable.h"
#include "platform/SerialDevice.h"
#include "platform/StopSignal.h"
#include "radio/RadioLink.h"

namespace p25 {

namespace {

// What the board keeps for one position: the phase it is in, the last radio's result, its progress
// view, and since, the clock's milliseconds when the phase began, from which the live line shows
// the time spent in that phase.
struct PositionLine {
  std::string port;
  BenchPhase phase = BenchPhase::NoDevice;
  BenchRadio radio;
  RadioView view;
  uint64_t since = 0;
};

// The bench's one screen: a live line per position and the tally on a terminal; plain lines prefixed
// by the port otherwise.
class BenchBoard final : public RadioDisplay {
public:
  BenchBoard(std::FILE* out, bool interactive, Clock& clock)
      : out_(out), interactive_(interactive), clock_(clock),
        live_(out, [out] { return static_cast<size_t>(TerminalWidth(out)); }) {}

  // Called only from Run's thread. The returned index names the position in every later call, and
  // it stays valid because lines are only ever appended, never removed.
  size_t Add(const std::string& port) {
    std::lock_guard lock(mutex_);
    lines_.push_back({});
    lines_.back().port = port;
    lines_.back().view.port = port;
    return lines_.size() - 1;
  }
  void Event(size_t radio, const std::string& text) override {
    std::lock_guard lock(mutex_);
    Print(lines_[radio].port + ": " + text);
  }
  void Note(const std::string& text) override {
    std::lock_guard lock(mutex_);
    Print(text);
  }
  // The position's line carries the activity, the error and the progress.
  void Prompt(const std::string&) override {}
  void Activity(size_t, const std::string&) override {}
  void Error(size_t, const std::string&, const std::string&) override {}
  // Only stores the view; nothing is printed until the next Draw, so a position thread spends no
  // output on progress.
  void Progress(size_t radio, const UpdateView& view) override {
    std::lock_guard lock(mutex_);
    ApplyView(lines_[radio].view, view);
  }
  void Beep() override {}
  void LogTrouble(size_t radio, const std::string& text) override { Event(radio, "Notice: " + text); }
  // The flag is set in its own locked scope and the lock is released before Event, which takes the
  // same non-recursive mutex itself; calling Event inside that scope would deadlock.
  void Finished(size_t radio, const RadioResult& result) override {
    {
      std::lock_guard lock(mutex_);
      lines_[radio].view.finished = true;
    }
    if (result.outcome == UpdateOutcome::Failed) Event(radio, result.errorLine);
  }
  int Conclude(const std::vector<RadioResult>&, bool) override { return 0; }
  // Called by a position at each change of phase. Entering Updating clears the view, so the
  // previous radio's progress and error never show against the new one. Each entry into Updated,
  // Failed or Stopped adds one to the tally.
  void Phase(size_t radio, BenchPhase phase, const BenchRadio& result) {
    std::lock_guard lock(mutex_);
    PositionLine& line = lines_[radio];
    line.phase = phase;
    line.radio = result;
    line.since = clock_.ElapsedMs();
    if (phase == BenchPhase::Updating) {
      line.view = RadioView();
      line.view.port = line.port;
    }
    if (phase == BenchPhase::Updated) ++updated_;
    if (phase == BenchPhase::Failed) ++failed_;
    if (phase == BenchPhase::Stopped) ++stopped_;
    const bool announce = phase == BenchPhase::Updated || phase == BenchPhase::Failed;
    // Without a terminal every phase change is printed, and its text and time are stored so that
    // Draw waits at least a second before printing progress for the same position.
    if (!interactive_) {
      const std::string text = Line(line);
      lastPlain_.resize(lines_.size());
      lastPlain_[radio] = {text, clock_.ElapsedMs()};
      std::fprintf(out_, "%s\n", text.c_str());
    } else if (announce || phase == BenchPhase::Stopped) {
      // The live line is cut to the terminal's width: each result, advice and all, is kept whole above it.
      Print(Line(line));
      // The bell sounds only for a finished radio, updated or failed, not for a stopped position.
      if (announce) std::fputc('\a', out_);
    }
    std::fflush(out_);
  }
  void Draw() override {
    std::lock_guard lock(mutex_);
    if (!interactive_) {
      // Progress at most once a second per position, and only when it has changed.
      const uint64_t now = clock_.ElapsedMs();
      // lastPlain_ grows here and in Phase because Add does not extend it; a new entry starts as
      // an empty text at time zero, so the first progress line is never held back.
      lastPlain_.resize(lines_.size());
      for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].phase != BenchPhase::Updating) continue;
        const std::string text = Line(lines_[i]);
        // A line is held when its text is unchanged or less than 1000 ms have passed: printed at
        // 5000 ms, a new text seen at 5400 ms waits for a Draw at 6000 ms or later.
        if (text == lastPlain_[i].first || now - lastPlain_[i].second < 1000) continue;
        lastPlain_[i] = {text, now};
        std::fprintf(out_, "%s\n", text.c_str());
      }
      std::fflush(out_);
      return;
    }
    DrawLive();
  }
  void EndLive() {
    std::lock_guard lock(mutex_);
    live_.Clear();
    std::fprintf(out_, "%s\n", Tally().c_str());
    std::fflush(out_);
  }
  bool AnyFailed() {
    std::lock_guard lock(mutex_);
    return failed_ > 0;
  }

private:
  std::string Tally() const {
    return "Updated " + std::to_string(updated_) + "  Failed " + std::to_string(failed_) + "  Stopped " +
           std::to_string(stopped_);
  }
  // For port /dev/ttyUSB0 with ESN 1234ABCD and serial 4711, the phase name is followed by " (ESN
  // 1234ABCD, serial number 4711)"; with serial 0 it is " (ESN 1234ABCD)", and with neither known
  // nothing is added.
  std::string Line(const PositionLine& line) const {
    std::string text = line.port + ": " + BenchPhaseName(line.phase);
    const BenchRadio& radio = line.radio;
    std::string who;
    if (!radio.esn.empty()) who = "ESN " + radio.esn;
    if (radio.serial != 0) who += (who.empty() ? "" : ", ") + std::string("serial number ") + std::to_string(radio.serial);
    if (!who.empty()) text += " (" + who + ")";
    switch (line.phase) {
      case BenchPhase::Updating: {
        const RadioView& view = line.view;
        // An error, when there is one, replaces the activity; with neither, the line shows no
        // percent and no time.
        const std::string& doing = view.error.empty() ? view.activity : view.error;
        if (doing.empty()) break;
        text += "  " + doing + "  " + std::to_string(view.percent) + "%";
        if (!view.time.empty()) text += "  time remaining " + view.time;
        break;
      }
      case BenchPhase::Updated: text += "; remove the radio"; break;
      // For a failed radio, advice holds the failure advice that Update put there; the dash is
      // added only when it is not empty.
      case BenchPhase::Failed: text += ": " + radio.errorLine + (radio.advice.empty() ? "" : " - " + radio.advice); break;
      case BenchPhase::Stopped: text += ": " + radio.advice; break;
      default: break;
    }
    return text;
  }
  void Print(const std::string& text) { live_.Print(text); }
  void DrawLive() {
    std::vector<std::string> texts;
    const size_t columns = live_.Width() - 1;
    for (const PositionLine& line : lines_)
      texts.push_back(HeadAndTail(Line(line), "  " + Duration(clock_.ElapsedMs() - line.since), columns));
    texts.push_back(Tally());
    live_.Draw(texts);
  }

  // Guards the lines, the counters and lastPlain_, and keeps lines printed from different position
  // threads from interleaving.
  std::mutex mutex_;
  std::FILE* out_;
  bool interactive_;
  Clock& clock_;
  std::deque<PositionLine> lines_;
  // For each position, the last plain line printed and the milliseconds when it was printed.
  std::vector<std::pair<std::string, uint64_t>> lastPlain_;
  LiveLines live_;
  int updated_ = 0, failed_ = 0, stopped_ = 0;
};

class Bench {
public:
  Bench(const CliOptions& options, Clock& clock, StopSignal& stop, std::FILE* out, bool interactive)
      : options_(options), clock_(clock), stop_(stop), board_(out, interactive, clock) {}

  int Run() {
    uint64_t scannedAt = 0;
    bool noted = false;
    for (;;) {
      // Ctrl-C also ends the bench: no more ports are scanned and the positions' waits return; the
      // note is printed only once.
      if (stop_.Raised()) end_.Raise();
      if (stop_.Raised() && !noted) {
        noted = true;
        board_.Note(kStoppingText);
      }
      // Ports are rescanned at most once a second, so a pattern takes in devices plugged in later;
      // the first pass scans at once.
      if (!end_.Raised() && (scannedAt == 0 || clock_.ElapsedMs() - scannedAt >= 1000)) {
        scannedAt = clock_.ElapsedMs();
        AddPositions();
      }
      board_.Draw();
      // The loop leaves only after the end and with no position still running, so a radio in
      // mid-update is finished, or stopped by Ctrl-C, before the tally.
      if (end_.Raised()) {
        std::lock_guard lock(mutex_);
        if (running_ == 0) break;
      }
      // Ends at once on Ctrl-C or the last radio, until then a few redraws a second.
      if (end_.Raised()) clock_.SleepMs(100);
      else end_.Wait(250'000);
    }
    for (std::thread& thread : threads_) thread.join();
    board_.EndLive();
    // Ctrl-C outranks failures: the status is 130 even when a radio failed.
    if (stop_.Raised()) return 130;
    return board_.AnyFailed() ? 1 : 0;
  }

private:
  // Named ports are positions from the start; a pattern's devices become positions as they appear.
  void AddPositions() {
    for (const std::string& port : options_.ports) {
      if (!IsPortPattern(port)) {
        AddPosition(port);
        continue;
      }
      for (const std::string& device : PortsMatching(port)) AddPosition(device);
    }
  }
  // known_ and threads_ are used only from Run's thread and so need no lock. The insert makes each
  // device one position for the whole run, even if it leaves and comes back.
  void AddPosition(const std::string& port) {
    if (!known_.insert(port).second) return;
    const size_t index = board_.Add(port);
    {
      std::lock_guard lock(mutex_);
      // running_ is raised before the thread starts, so Run can never see zero in the moment
      // between the start and the thread's own work.
      ++running_;
    }
    threads_.emplace_back([this, port, index] {
      RunPosition(port, index);
      std::lock_guard lock(mutex_);
      --running_;
    });
  }

  void RunPosition(const std::string& port, size_t index) {
    const std::string device = DeviceNameFor(port);
    RadioLink probe(CreateSystemSerialDevice(), clock_);
    // The probe link watches end_, so its waits end with the bench and not only with Ctrl-C.
    probe.WatchStop(&end_);
    // The wait callback returns true only when the whole time passed without the end being raised;
    // the milliseconds are multiplied by 1000 into the unit Wait takes.
    BenchPosition position(
        {[&] { return DevicePresent(device); }, [&] { return probe.Answers(device); },
         [&] { return Update(port, index); }, [this](uint32_t ms) { return !end_.Wait(uint64_t{ms} * 1000); },
         [&](BenchPhase phase, const BenchRadio& radio) { Shown(index, phase, radio); }},
        clock_);
    while (!end_.Raised() && position.Round()) {
    }
  }

  // The update is given stop_, not end_: reaching --bench-count lets a running update finish, and
  // only Ctrl-C stops it.
  BenchRadio Update(const std::string& port, size_t index) {
    RadioResult result;
    UpdateOne(options_, index, port, clock_, stop_, board_, nullptr, registry_, result);
    // The ESN is released from the registry shared by all positions after every update, whatever
    // its outcome.
    registry_.Release(result.esn, port);
    if (result.outcome != UpdateOutcome::Completed && !result.logPath.empty())
      board_.Event(index, "Support log: " + result.logPath);
    // The lock keeps JSON records of positions finishing together from interleaving on standard
    // output.
    if (options_.json && !result.record.empty()) {
      std::lock_guard lock(mutex_);
      std::printf("%s\n", result.record.c_str());
      std::fflush(stdout);
    }
    return {result.outcome, result.esn, result.serial, result.errorLine,
            result.outcome == UpdateOutcome::Failed ? result.failureAdvice : result.radioState};
  }

  // Only updated and failed radios count toward --bench-count: with a count of 2, the second such
  // radio raises the end, while the other positions finish their rounds.
  void Shown(size_t index, BenchPhase phase, const BenchRadio& radio) {
    board_.Phase(index, phase, radio);
    if (phase != BenchPhase::Updated && phase != BenchPhase::Failed) return;
    std::lock_guard lock(mutex_);
    if (options_.benchCount > 0 && ++handled_ >= options_.benchCount) end_.Raise();
  }

  const CliOptions& options_;
  Clock& clock_;
  StopSignal& stop_;  // Ctrl-C: ends the waits and stops the updates
  StopSignal end_;    // ends the waits only
  BenchBoard board_;
  EsnRegistry registry_;
  std::mutex mutex_;
  int running_ = 0;
  int handled_ = 0;
  std::set<std::string> known_;
  std::vector<std::thread> threads_;
};

}  // namespace

// A '*' or '?' anywhere in the name makes the port a pattern.
bool IsPortPattern(const std::string& port) { return port.find_first_of("*?") != std::string::npos; }

int RunBench(const CliOptions& options, Clock& clock, StopSignal& stop, std::FILE* out, bool interactive) {
  Bench bench(options, clock, stop, out, interactive);
  return bench.Run();
}

}  // namespace p25
