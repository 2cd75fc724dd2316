#pragma once
// How the terminal front end draws its radios: one radio as lines (its progress redrawn in place on a
// terminal, at most once a second otherwise), several as a board of one line per radio. Each ends with
// the outcome, in its own words.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TerminalHost.h"
#include "engine/UpdateEngine.h"

namespace p25 {

class Clock;

// One radio's line on a board: what its view says, in short.
struct RadioView {
  std::string port;
  std::string activity;
  std::string error;
  int percent = 0;
  std::string bytes;
  std::string time;
  bool finished = false;
};
// The line as the view has it; an activity of blanks leaves the last one standing.
void ApplyView(RadioView& line, const UpdateView& view);
// "m:ss" of a time in ms, as the live lines and the tables show it.
std::string Duration(uint64_t ms);

// Columns a text takes on a terminal (one per UTF-8 character).
size_t Columns(const std::string& text);
// The text in at most columns, ending with "..." when it had to be cut.
std::string CutToColumns(const std::string& text, size_t columns);
// head and then tail in at most columns: the head is cut first, so the readouts at the end stay whole.
std::string HeadAndTail(const std::string& head, const std::string& tail, size_t columns);
// One radio's progress readouts in at most columns: the fullest form that fits, then the barest, cut.
std::string ProgressLine(const UpdateView& view, size_t columns);

// The terminal's width, asked afresh at each draw so that a resize is followed.
using ColumnSource = std::function<size_t()>;

// Lines kept at the bottom of a terminal and redrawn in place, each cut to the terminal's width so that
// none wraps. A terminal that rewraps its lines when narrowed leaves each old line on several rows; they
// are counted at the width of the moment, so a redraw after a resize still replaces them all.
class LiveLines {
public:
  LiveLines(std::FILE* out, ColumnSource columns) : out_(out), columns_(std::move(columns)) {}
  size_t Width() const;
  // Erases the lines drawn last; the cursor ends where the first of them began.
  void Clear();
  // Replaces the lines drawn last.
  void Draw(const std::vector<std::string>& lines);
  // A line that stays, written where the live lines were; they are drawn again below it.
  void Print(const std::string& text);
  // The width changed since the last draw.
  bool Resized() const { return Width() != drawnWidth_; }

private:
  std::FILE* out_;
  ColumnSource columns_;
  std::vector<std::string> lines_;  // the lines drawn last, as given
  std::vector<size_t> drawn_;       // columns of each line as drawn
  size_t drawnWidth_ = 0;
};

// How one radio's update ended.
struct RadioResult {
  UpdateOutcome outcome = UpdateOutcome::NotStarted;
  int32_t serial = 0;
  std::string esn;
  std::string family = "-";
  std::string errorLine;
  std::string reason;         // the system's reason for the failure, or why it stopped without a person
  std::string radioState;     // the state the radio was left in
  std::string failureAdvice;  // what to do about a failed update
  std::string stoppedIn;      // the step a stop ended, if one did
  std::string logPath;
  std::string record;  // its service record, one line of JSON
  uint64_t ms = 0;
};

// Said once Ctrl-C is pressed, above the live lines.
inline constexpr char kStoppingText[] = "Stopping before the next request to the radio (Ctrl-C again to quit at once)...";

class RadioDisplay : public Display {
public:
  // A line of the program's own, for no radio in particular.
  virtual void Note(const std::string& text) = 0;
  // Called by the main thread a few times a second while the radios are updated.
  virtual void Draw() {}
  virtual uint64_t DrawPeriodMicros() const { return 250'000; }
  virtual void Finished(size_t radio, const RadioResult& result) = 0;
  // Tells how every update ended; answers the exit status.
  virtual int Conclude(const std::vector<RadioResult>& results, bool stopped) = 0;
};

// live: on a terminal, redrawn in place within the columns it has (the terminal's own by default).
std::unique_ptr<RadioDisplay> MakeDisplay(const std::vector<std::string>& ports, std::FILE* out, bool live,
                                          Clock& clock, ColumnSource columns = {});

}  // namespace p25
