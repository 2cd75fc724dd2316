#include "Displays.h"

#include <mutex>

#include "platform/Clock.h"

namespace p25 {

std::string Duration(uint64_t ms) {
  const uint64_t s = ms / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(s / 60),
                static_cast<unsigned long long>(s % 60));
  return text;
}

namespace {

std::string Bar(int percent, int width) {
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  const int filled = percent * width / 100;
  // Appended piece by piece: at -O3 GCC 12 warns falsely about "[" + std::string (its bug 105329).
  std::string bar(1, '[');
  bar.append(static_cast<size_t>(filled), '#').append(static_cast<size_t>(width - filled), '.') += ']';
  return bar;
}

}  // namespace

void ApplyView(RadioView& line, const UpdateView& view) {
  if (view.ActivityText.find_first_not_of(' ') != std::string::npos) line.activity = view.ActivityText;
  line.error = view.ErrorText;
  line.percent = view.overallPercent;
  line.bytes = view.bytesShown ? view.BytesRemainingText : std::string();
  line.time = view.timeShown ? view.TimeRemainingText : std::string();
}

namespace {

// One radio: each new activity on its own line, a progress line redrawn in place (plain lines at most
// once a second when not a terminal), the error line, notices and the question as the window shows them.
class LineDisplay final : public RadioDisplay {
public:
  LineDisplay(std::FILE* out, bool live, Clock& clock) : out_(out), live_(live), clock_(clock) {}

  void Event(size_t, const std::string& text) override { PrintLine(text); }
  void Prompt(const std::string& text) override {
    std::fputs(text.c_str(), out_);
    std::fflush(out_);
  }
  void Activity(size_t, const std::string& text) override { PrintLine(text); }
  void Error(size_t, const std::string& text, const std::string& reason) override {
    PrintLine(text);
    if (!reason.empty()) PrintLine("Reason: " + reason);
  }
  void Progress(size_t, const UpdateView& view) override;
  void Beep() override {
    if (!live_) return;
    std::fputc('\a', out_);
    std::fflush(out_);
  }
  void LogTrouble(size_t, const std::string& text) override {
    FinishLine();
    std::fprintf(stderr, "p25update-cli: %s\n", text.c_str());
  }
  void Finished(size_t, const RadioResult&) override {}
  int Conclude(const std::vector<RadioResult>& results, bool stopped) override;

private:
  // Ends the live line so that what follows starts on a fresh line.
  void FinishLine() {
    if (!liveLine_) return;
    std::fputs("\r\033[K", out_);
    liveLine_ = false;
  }
  void PrintLine(const std::string& text) {
    FinishLine();
    std::fprintf(out_, "%s\n", text.c_str());
    std::fflush(out_);
  }

  std::FILE* out_;
  bool live_;
  Clock& clock_;
  std::string lastProgress_;
  uint64_t lastProgressMs_ = 0;
  bool liveLine_ = false;
};

void LineDisplay::Progress(size_t, const UpdateView& view) {
  if (!view.overallShown) return;
  std::string line = "overall " + Bar(view.overallPercent, 20) + " " + std::to_string(view.overallPercent) + "%";
  if (view.stepShown) line += "  image " + Bar(view.stepPercent, 10) + " " + std::to_string(view.stepPercent) + "%";
  if (view.bytesShown && !view.BytesRemainingText.empty()) line += "  bytes remaining " + view.BytesRemainingText;
  if (view.timeShown && !view.TimeRemainingText.empty()) line += "  time remaining " + view.TimeRemainingText;
  if (line == lastProgress_) return;
  if (live_) {
    std::fprintf(out_, "\r\033[K%s", line.c_str());
    std::fflush(out_);
    liveLine_ = true;
    lastProgress_ = line;
    return;
  }
  const uint64_t now = clock_.ElapsedMs();
  if (!lastProgress_.empty() && now - lastProgressMs_ < 1000) return;
  lastProgressMs_ = now;
  lastProgress_ = line;
  PrintLine(line);
}

int LineDisplay::Conclude(const std::vector<RadioResult>& results, bool) {
  const RadioResult& result = results.front();
  // Only a stop that ended the update counts: one raised after it completed changes nothing.
  const bool stopped = !result.stoppedIn.empty();
  FinishLine();
  const bool completed = result.outcome == UpdateOutcome::Completed;
  if (stopped) {
    std::fprintf(out_, "Update cancelled during \"%s\". %s\n", result.stoppedIn.c_str(), result.radioState.c_str());
  } else if (completed) {
    if (result.serial != 0) std::fprintf(out_, "Radio serial number: %d\n", result.serial);
  } else {
    std::fprintf(out_, "%s\n", result.failureAdvice.c_str());
  }
  // Where support finds the whole story of an update that did not complete.
  if (!completed && !result.logPath.empty()) std::fprintf(out_, "Support log: %s\n", result.logPath.c_str());
  std::fflush(out_);
  return stopped ? 130 : completed ? 0 : 1;
}

// Several radios: a live line per radio on a terminal, plain lines prefixed by the port otherwise;
// written by the radios' threads, drawn by the main thread under one lock.
class BoardDisplay final : public RadioDisplay {
public:
  BoardDisplay(const std::vector<std::string>& ports, std::FILE* out, bool live, Clock& clock)
      : ports_(ports), out_(out), live_(live), clock_(clock), views_(ports.size()), lastLineMs_(ports.size(), 0),
        lastLine_(ports.size()) {
    for (size_t i = 0; i < ports.size(); ++i) views_[i].port = ports[i];
  }

  void Event(size_t radio, const std::string& text) override {
    std::lock_guard lock(mutex_);
    ClearLive();
    std::fprintf(out_, "%s: %s\n", views_[radio].port.c_str(), text.c_str());
    std::fflush(out_);
  }
  void Prompt(const std::string&) override {}
  // The board line carries the activity and the error.
  void Activity(size_t, const std::string&) override {}
  void Error(size_t, const std::string&, const std::string&) override {}
  void Progress(size_t radio, const UpdateView& view) override {
    std::lock_guard lock(mutex_);
    ApplyView(views_[radio], view);
  }
  void Beep() override {}
  void LogTrouble(size_t radio, const std::string& text) override { Event(radio, "Notice: " + text); }
  void Draw() override;
  uint64_t DrawPeriodMicros() const override { return live_ ? 200'000 : 250'000; }
  void Finished(size_t radio, const RadioResult& result) override {
    {
      std::lock_guard lock(mutex_);
      views_[radio].finished = true;
    }
    if (result.outcome == UpdateOutcome::Failed) Event(radio, result.errorLine);
  }
  int Conclude(const std::vector<RadioResult>& results, bool stopped) override;

private:
  using Line = RadioView;
  static std::string Text(const Line& view) {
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
    if (!live_ || liveLines_ == 0) return;
    std::fprintf(out_, "\033[%zuA\r\033[J", liveLines_);
    liveLines_ = 0;
  }

  std::vector<std::string> ports_;
  std::mutex mutex_;
  std::FILE* out_;
  bool live_;
  Clock& clock_;
  std::vector<Line> views_;
  std::vector<uint64_t> lastLineMs_;
  std::vector<std::string> lastLine_;
  size_t liveLines_ = 0;
};

void BoardDisplay::Draw() {
  std::lock_guard lock(mutex_);
  if (live_) {
    ClearLive();
    for (const Line& view : views_) std::fprintf(out_, "\033[K%s\n", Text(view).c_str());
    liveLines_ = views_.size();
    std::fflush(out_);
    return;
  }
  const uint64_t now = clock_.ElapsedMs();
  for (size_t i = 0; i < views_.size(); ++i) {
    const std::string line = Text(views_[i]);
    if (line == lastLine_[i] || (lastLineMs_[i] != 0 && now - lastLineMs_[i] < 1000)) continue;
    lastLine_[i] = line;
    lastLineMs_[i] = now;
    std::fprintf(out_, "%s\n", line.c_str());
  }
  std::fflush(out_);
}

int BoardDisplay::Conclude(const std::vector<RadioResult>& results, bool stopped) {
  Draw();
  {
    std::lock_guard lock(mutex_);
    ClearLive();
  }
  std::fprintf(out_, "\n%-20s %-10s %-9s %-6s %-8s %s\n", "Port", "Serial", "ESN", "Family", "Time", "Result");
  bool anyFailed = false;
  for (size_t i = 0; i < results.size(); ++i) {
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
    std::fprintf(out_, "%-20s %-10s %-9s %-6s %-8s %s\n", ports_[i].c_str(),
                 r.serial != 0 ? std::to_string(r.serial).c_str() : "-", r.esn.empty() ? "-" : r.esn.c_str(),
                 r.family.c_str(), Duration(r.ms).c_str(), outcome.c_str());
  }
  for (size_t i = 0; i < results.size(); ++i) {
    const RadioResult& r = results[i];
    if (r.outcome == UpdateOutcome::Completed) continue;
    std::fprintf(out_, "%s: %s\n", ports_[i].c_str(),
                 (r.outcome == UpdateOutcome::Failed ? r.failureAdvice : r.radioState).c_str());
    if (!r.logPath.empty()) std::fprintf(out_, "%s: Support log: %s\n", ports_[i].c_str(), r.logPath.c_str());
  }
  std::fflush(out_);
  if (stopped) return 130;
  return anyFailed ? 1 : 0;
}

}  // namespace

std::unique_ptr<RadioDisplay> MakeDisplay(const std::vector<std::string>& ports, std::FILE* out, bool live,
                                          Clock& clock) {
  if (ports.size() == 1) return std::make_unique<LineDisplay>(out, live, clock);
  return std::make_unique<BoardDisplay>(ports, out, live, clock);
}

}  // namespace p25
