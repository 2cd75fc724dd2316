#include "Displays.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "platform/Clock.h"
#include "platform/Console.h"

namespace p25 {

std::string Duration(uint64_t ms) {
  const uint64_t s = ms / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(s / 60),
                static_cast<unsigned long long>(s % 60));
  return text;
}

size_t Columns(const std::string& text) {
  size_t columns = 0;
  for (const char c : text) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return columns;
}

std::string CutToColumns(const std::string& text, size_t columns) {
  if (Columns(text) <= columns) return text;
  if (columns < 3) return std::string(columns, '.');
  // Up to the first byte of the character that no longer fits, never inside one.
  size_t kept = 0;
  size_t end = 0;
  for (; end < text.size(); ++end) {
    if ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) continue;
    if (kept == columns - 3) break;
    ++kept;
  }
  return text.substr(0, end) + "...";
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

std::string HeadAndTail(const std::string& head, const std::string& tail, size_t columns) {
  const size_t tailColumns = Columns(tail);
  if (Columns(head) + tailColumns <= columns) return head + tail;
  // Too narrow for a useful head: cut the whole line instead.
  if (tailColumns + 12 > columns) return CutToColumns(head + tail, columns);
  return CutToColumns(head, columns - tailColumns) + tail;
}

std::string ProgressLine(const UpdateView& view, size_t columns) {
  // From the fullest form to the barest; the first that fits is shown.
  struct Form {
    int overallBar, stepBar;
    bool bytes, labels;
  };
  static constexpr Form kForms[] = {
      {20, 10, true, true}, {20, 10, false, true}, {10, 5, false, true}, {0, 0, false, true}, {0, 0, false, false}};
  std::string line;
  for (const Form& form : kForms) {
    const auto gauge = [&form](const char* label, int bar, int percent) {
      std::string text = form.labels ? std::string(label) + " " : std::string();
      if (bar > 0) text += Bar(percent, bar) + " ";
      return text + std::to_string(percent) + "%";
    };
    line = gauge("overall", form.overallBar, view.overallPercent);
    if (view.stepShown) line += "  " + gauge("image", form.stepBar, view.stepPercent);
    if (form.bytes && view.bytesShown && !view.BytesRemainingText.empty())
      line += "  bytes remaining " + view.BytesRemainingText;
    if (view.timeShown && !view.TimeRemainingText.empty())
      line += (form.labels ? "  time remaining " : "  ") + view.TimeRemainingText;
    if (Columns(line) <= columns) return line;
  }
  return CutToColumns(line, columns);
}

size_t LiveLines::Width() const {
  const size_t width = columns_();
  return width < 10 ? 10 : width;
}

void LiveLines::Clear() {
  if (drawn_.empty()) return;
  // Each line was cut to the width it was drawn at; narrower now, a rewrapping terminal shows it on more rows.
  const size_t width = Width();
  size_t rows = 0;
  for (const size_t columns : drawn_) rows += columns == 0 ? 1 : (columns + width - 1) / width;
  // Row by row: erasing to the end of the screen from its first row makes some terminals keep a copy of
  // the whole screen in their history, one for every redraw.
  std::fprintf(out_, "\033[%zuA\r", rows);
  for (size_t row = 0; row < rows; ++row) std::fputs(row + 1 < rows ? "\033[2K\033[B" : "\033[2K", out_);
  if (rows > 1) std::fprintf(out_, "\033[%zuA", rows - 1);
  drawn_.clear();
  lines_.clear();
}

void LiveLines::Draw(const std::vector<std::string>& lines) {
  Clear();
  drawnWidth_ = Width();
  // The last column stays free: a line that fills it leaves some terminals waiting to wrap.
  for (const std::string& line : lines) {
    const std::string shown = CutToColumns(line, drawnWidth_ - 1);
    std::fprintf(out_, "%s\n", shown.c_str());
    drawn_.push_back(Columns(shown));
  }
  lines_ = lines;
  std::fflush(out_);
}

void LiveLines::Print(const std::string& text) {
  const std::vector<std::string> lines = lines_;
  Clear();
  std::fprintf(out_, "%s\n", text.c_str());
  if (lines.empty())
    std::fflush(out_);
  else
    Draw(lines);
}

void ApplyView(RadioView& line, const UpdateView& view) {
  if (view.ActivityText.find_first_not_of(' ') != std::string::npos) line.activity = view.ActivityText;
  line.error = view.ErrorText;
  line.percent = view.overallPercent;
  line.bytes = view.bytesShown ? view.BytesRemainingText : std::string();
  line.time = view.timeShown ? view.TimeRemainingText : std::string();
}

namespace {

// One radio: each new activity on its own line, the error line, notices and the question as the window
// shows them, and below them the progress line, kept in place on a terminal (plain lines at most once
// a second otherwise). The radio's thread writes, the main thread redraws after a resize.
class LineDisplay final : public RadioDisplay {
public:
  LineDisplay(std::FILE* out, bool live, Clock& clock, ColumnSource columns)
      : out_(out), live_(live), clock_(clock), progress_(out, std::move(columns)) {}

  void Event(size_t, const std::string& text) override { PrintLine(text); }
  void Note(const std::string& text) override { PrintLine(text); }
  void Prompt(const std::string& text) override {
    std::lock_guard lock(mutex_);
    // The answer is typed on this line: the progress line stays away until the update goes on.
    progress_.Clear();
    showProgress_ = false;
    std::fputs(text.c_str(), out_);
    std::fflush(out_);
    atPrompt_ = true;
  }
  void PromptDone(bool lineEnded) override {
    std::lock_guard lock(mutex_);
    if (atPrompt_ && !lineEnded) std::fputc('\n', out_);
    atPrompt_ = false;
  }
  void Activity(size_t, const std::string& text) override { PrintLine(text); }
  void Error(size_t, const std::string& text, const std::string& reason) override {
    PrintLine(text);
    if (!reason.empty()) PrintLine("Reason: " + reason);
  }
  void Progress(size_t, const UpdateView& view) override;
  void Draw() override {
    std::lock_guard lock(mutex_);
    if (showProgress_ && progress_.Resized()) DrawProgress(ProgressLine(view_, progress_.Width() - 1));
  }
  void Beep() override {
    if (!live_) return;
    std::lock_guard lock(mutex_);
    std::fputc('\a', out_);
    std::fflush(out_);
  }
  void LogTrouble(size_t, const std::string& text) override {
    std::lock_guard lock(mutex_);
    progress_.Clear();
    std::fprintf(stderr, "p25update-cli: %s\n", text.c_str());
    if (showProgress_) DrawProgress(ProgressLine(view_, progress_.Width() - 1));
  }
  void Finished(size_t, const RadioResult&) override {}
  int Conclude(const std::vector<RadioResult>& results, bool stopped) override;

private:
  void PrintLine(const std::string& text) {
    std::lock_guard lock(mutex_);
    // A line written while the question waits (Ctrl-C) starts below it.
    if (atPrompt_) std::fputc('\n', out_);
    atPrompt_ = false;
    progress_.Print(text);
  }
  void DrawProgress(const std::string& line) {
    lastProgress_ = line;
    progress_.Draw({line});
  }

  std::mutex mutex_;
  std::FILE* out_;
  bool live_;
  Clock& clock_;
  LiveLines progress_;
  UpdateView view_;
  bool showProgress_ = false;
  bool atPrompt_ = false;  // the cursor waits after the question's prompt
  std::string lastProgress_;
  uint64_t lastProgressMs_ = 0;
};

void LineDisplay::Progress(size_t, const UpdateView& view) {
  if (!view.overallShown) return;
  std::lock_guard lock(mutex_);
  if (live_) {
    const std::string line = ProgressLine(view, progress_.Width() - 1);
    if (showProgress_ && line == lastProgress_ && !progress_.Resized()) return;
    view_ = view;
    showProgress_ = true;
    DrawProgress(line);
    return;
  }
  const std::string line = ProgressLine(view, SIZE_MAX);
  if (line == lastProgress_) return;
  const uint64_t now = clock_.ElapsedMs();
  if (!lastProgress_.empty() && now - lastProgressMs_ < 1000) return;
  lastProgressMs_ = now;
  lastProgress_ = line;
  std::fprintf(out_, "%s\n", line.c_str());
  std::fflush(out_);
}

int LineDisplay::Conclude(const std::vector<RadioResult>& results, bool) {
  const RadioResult& result = results.front();
  // Only a stop that ended the update counts: one raised after it completed changes nothing.
  const bool stopped = !result.stoppedIn.empty();
  {
    std::lock_guard lock(mutex_);
    progress_.Clear();
    showProgress_ = false;
  }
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
  BoardDisplay(const std::vector<std::string>& ports, std::FILE* out, bool live, Clock& clock, ColumnSource columns)
      : ports_(ports), out_(out), live_(live), clock_(clock), board_(out, std::move(columns)), views_(ports.size()),
        lastLineMs_(ports.size(), 0), lastLine_(ports.size()) {
    for (size_t i = 0; i < ports.size(); ++i) views_[i].port = ports[i];
  }

  void Event(size_t radio, const std::string& text) override { Note(views_[radio].port + ": " + text); }
  void Note(const std::string& text) override {
    std::lock_guard lock(mutex_);
    board_.Print(text);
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
  // The radio's line; on a terminal within columns, its readouts kept whole and the activity cut.
  static std::string Text(const Line& view, size_t columns = SIZE_MAX) {
    std::string head = view.port + ": ";
    head += view.error.empty() ? (view.activity.empty() ? std::string("starting") : view.activity) : view.error;
    if (view.finished) return CutToColumns(head, columns);
    const std::string percent = "  " + std::to_string(view.percent) + "%";
    const std::string bytes = view.bytes.empty() ? std::string() : "  bytes remaining " + view.bytes;
    const std::string time = view.time.empty() ? std::string() : "  time remaining " + view.time;
    const std::string shortTime = view.time.empty() ? std::string() : "  " + view.time;
    // Readouts dropped or shortened before the activity is cut.
    for (const std::string& tail : {percent + bytes + time, percent + time})
      if (Columns(head) + Columns(tail) <= columns) return head + tail;
    return HeadAndTail(head, percent + shortTime, columns);
  }
  void DrawLive() {
    std::vector<std::string> lines;
    const size_t columns = board_.Width() - 1;
    for (const Line& view : views_) lines.push_back(Text(view, columns));
    board_.Draw(lines);
  }

  std::vector<std::string> ports_;
  std::mutex mutex_;
  std::FILE* out_;
  bool live_;
  Clock& clock_;
  LiveLines board_;
  std::vector<Line> views_;
  std::vector<uint64_t> lastLineMs_;
  std::vector<std::string> lastLine_;
};

void BoardDisplay::Draw() {
  std::lock_guard lock(mutex_);
  if (live_) {
    DrawLive();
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
    board_.Clear();
  }
  // Columns as wide as their widest entry, so that a table of short ports fits an 80-column terminal.
  std::vector<std::vector<std::string>> rows = {{"Port", "Serial", "ESN", "Family", "Time", "Result"}};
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
    rows.push_back({ports_[i], r.serial != 0 ? std::to_string(r.serial) : "-", r.esn.empty() ? "-" : r.esn, r.family,
                    Duration(r.ms), outcome});
  }
  std::vector<size_t> widths(rows.front().size() - 1, 0);
  for (const auto& row : rows)
    for (size_t column = 0; column < widths.size(); ++column)
      widths[column] = std::max(widths[column], Columns(row[column]));
  std::fputc('\n', out_);
  for (const auto& row : rows) {
    std::string line;
    for (size_t column = 0; column < widths.size(); ++column)
      line += row[column] + std::string(widths[column] - Columns(row[column]) + 2, ' ');
    std::fprintf(out_, "%s%s\n", line.c_str(), row.back().c_str());
  }
  for (size_t i = 0; i < results.size(); ++i) {
    const RadioResult& r = results[i];
    if (r.outcome == UpdateOutcome::Completed) continue;
    if (!r.reason.empty()) std::fprintf(out_, "%s: Reason: %s\n", ports_[i].c_str(), r.reason.c_str());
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
                                          Clock& clock, ColumnSource columns) {
  if (!columns) columns = [out] { return static_cast<size_t>(TerminalWidth(out)); };
  if (ports.size() == 1) return std::make_unique<LineDisplay>(out, live, clock, std::move(columns));
  return std::make_unique<BoardDisplay>(ports, out, live, clock, std::move(columns));
}

}  // namespace p25
