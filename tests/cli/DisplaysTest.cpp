// The terminal's live lines fit its width, follow a resize, and the program's own No is told apart.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>

#include "Displays.h"
#include "TerminalHost.h"
#include "platform/Clock.h"

namespace p25 {
namespace {

using ::testing::HasSubstr;

// Checks the command-line displays against a temporary file standing in for the terminal.
// ProgressLine drops pieces as the width shrinks. CutToColumns and HeadAndTail cut by whole
// characters and mark the cut with "...". LiveLines blanks every row its old lines wrapped onto
// after a resize. The board display keeps one cut line per radio. Midway is the one half-done view
// the width tests share, Screen reads back and cleans what was written, and Recorder captures what
// TerminalHost hands a Display when it asks a yes/no question.
UpdateView Midway() {
  UpdateView view;
  view.ActivityText = "Downloading CONTROL code to radio";
  view.overallShown = view.stepShown = view.bytesShown = view.timeShown = true;
  view.overallPercent = 42;
  view.stepPercent = 7;
  view.BytesRemainingText = "620136";
  view.TimeRemainingText = "7 mins  14 secs";
  return view;
}

// What a display wrote to a file standing in for the terminal.
struct Screen {
  // tmpfile gives an anonymous read-write file that is removed when closed, so each Screen starts
  // empty and the destructor's fclose leaves nothing behind.
  std::FILE* file = std::tmpfile();
  ~Screen() { std::fclose(file); }
  std::string Text() const {
    // The display writes through this same FILE*, so the flush must come before the rewind or
    // buffered output would be missing from the read.
    std::fflush(file);
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
    return text;
  }
  // The lines as shown, the cursor movements and erasures taken out.
  std::vector<std::string> Lines() const {
    // Strips ESC [ n A, B, J and K sequences (cursor up and down, erase display, erase line) and
    // carriage returns, so a line redrawn in place reads as its final text before the text is
    // split on newlines.
    std::istringstream in(std::regex_replace(Text(), std::regex("\033\\[[0-9]*[ABJK]|\r"), ""));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

// Each narrower width drops one more piece: at 79 the bytes readout goes and the bars shrink from
// 20 and 10 cells to 10 and 5, at 60 the bars go, at 40 the labels go, and at 12 the text is cut
// with "...". At 200, 42% of 20 cells fills 8 and 7% of 10 fills none.
TEST(ProgressLine, NarrowerTerminalsGetBarerForms) {
  const UpdateView view = Midway();
  const struct {
    size_t columns;
    const char* line;
  } rows[] = {
      {200, "overall [########............] 42%  image [..........] 7%  bytes remaining 620136  time remaining 7 mins  "
            "14 secs"},
      {79, "overall [####......] 42%  image [.....] 7%  time remaining 7 mins  14 secs"},
      {60, "overall 42%  image 7%  time remaining 7 mins  14 secs"},
      {40, "42%  7%  7 mins  14 secs"},
      {12, "42%  7%  ..."},
  };
  for (const auto& row : rows) {
    // The width is streamed into the failure message so a mismatch names its row, and the second
    // check holds each form within the columns it was given.
    EXPECT_EQ(ProgressLine(view, row.columns), row.line) << row.columns;
    EXPECT_LE(Columns(ProgressLine(view, row.columns)), row.columns);
  }
}

TEST(CutToColumns, CutsWholeCharactersAndSaysSo) {
  EXPECT_EQ(CutToColumns("abcdef", 6), "abcdef");
  // A cut keeps the width less three columns of text and then appends "...", so 5 columns keep
  // "ab"; at exactly 6 nothing is cut.
  EXPECT_EQ(CutToColumns("abcdef", 5), "ab...");
  // Five two-byte characters take five columns, so a 4-column cut keeps one whole character, never
  // half of one, before the "...".
  EXPECT_EQ(CutToColumns("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 4), "\xc3\xa9...");
  EXPECT_EQ(Columns("\xc3\xa9t\xc3\xa9"), 3u);
  // The tail "  2%" stays whole and takes 4 of the 30 columns, so the head gets 26: its first 23
  // characters plus "...".
  EXPECT_EQ(HeadAndTail("/dev/ttyUSB0: Erasing CONTROL code in radio", "  2%", 30), "/dev/ttyUSB0: Erasing C...  2%");
}

TEST(LiveLines, ARedrawAfterNarrowingClearsTheRowsTheOldLinesWrappedOnto) {
  Screen screen;
  size_t width = 80;
  // The width is read through the lambda on each use, so changing width below acts as a terminal
  // resize.
  LiveLines lines(screen.file, [&width] { return width; });
  lines.Draw({std::string(70, 'a'), std::string(100, 'b')});
  width = 30;
  // The old lines were cut at 79 columns for an 80-column terminal, so narrowing to 30 makes each
  // of them wrap onto three rows.
  EXPECT_TRUE(lines.Resized());
  lines.Draw({std::string(70, 'c')});
  // 70 and 79 columns (cut) on 30-column rows: 3 rows each.
  std::string erase = "\033[6A\r";
  // The drawn sequence goes up 6 rows to the first old row, then erases a row and moves down five
  // times, erases the sixth row, and goes back up 5. Every wrapped row is blank before the new
  // line, cut to 29 columns (26 c's and "..."), is drawn.
  for (int row = 0; row < 5; ++row) erase += "\033[2K\033[B";
  EXPECT_THAT(screen.Text(), HasSubstr(erase + "\033[2K\033[5A" + std::string(26, 'c') + "...\n"));
  // The width has stayed 30 since the previous check, and Resized now reports false.
  EXPECT_FALSE(lines.Resized());
}

TEST(BoardDisplay, EachRadioKeepsOneLineWithinTheWidth) {
  Screen screen;
  VirtualClock clock;
  const std::vector<std::string> ports = {"/tmp/bench/radio-one", "/tmp/bench/radio-two"};
  const auto display = MakeDisplay(ports, screen.file, true, clock, [] { return size_t{60}; });
  display->Progress(0, Midway());
  UpdateView other = Midway();
  other.ActivityText = "Erasing FLASH code in radio";
  other.timeShown = other.bytesShown = false;
  display->Progress(1, other);
  display->Draw();
  // The event is written above the live lines, and the second Draw redraws the live lines beneath
  // it.
  display->Event(1, kPleaseWaitText);
  display->Draw();
  const std::vector<std::string> lines = screen.Lines();
  for (const std::string& line : lines) {
    // The live lines are cut; events (the Please-Wait notice) stay whole above them.
    const bool live = line.find('%') != std::string::npos;
    // Live lines keep the last of the 60 columns free, just as LiveLines cut at 79 for 80.
    EXPECT_TRUE(!live || Columns(line) <= 59) << line;
  }
  // This line is exactly 59 columns: the overall percent and time stay whole after a 22-column
  // port prefix, and only the activity text is cut to "Downloading ...".
  EXPECT_THAT(lines, ::testing::Contains("/tmp/bench/radio-one: Downloading ...  42%  7 mins  14 secs"));
  // With time and bytes hidden, only the overall percent follows, and the full activity text fits.
  EXPECT_THAT(lines, ::testing::Contains("/tmp/bench/radio-two: Erasing FLASH code in radio  42%"));
}

// Records what the host shows.
struct Recorder final : Display {
  // Every event text in arrival order, so the test can check that the note's lines precede the
  // question.
  std::vector<std::string> events;
  std::string reason;
  void Event(size_t, const std::string& text) override { events.push_back(text); }
  void Prompt(const std::string&) override {}
  void Activity(size_t, const std::string&) override {}
  void Error(size_t, const std::string&, const std::string& why) override { reason = why; }
  void Progress(size_t, const UpdateView&) override {}
  void Beep() override {}
  void LogTrouble(size_t, const std::string&) override {}
};

TEST(TerminalHost, TheNoteComesFirstAndTheProgramsOwnNoIsNamed) {
  VirtualClock clock;
  const struct {
    CliAnswer answer;
    bool yes;
    const char* answeredBy;
  } rows[] = {
      {CliAnswer::Ask, false, "the program answered the question No, having no terminal to ask on"},
      {CliAnswer::No, false, "--no answered the question No"},
      {CliAnswer::Yes, true, ""},
  };
  // Ask has no terminal here, so the program answers No itself; --no answers No by option; Yes
  // leaves no one to name.
  for (const auto& row : rows) {
    Recorder display;
    TerminalHost host(display, 0, nullptr, row.answer, clock);
    // The note's two lines must arrive as separate events, ahead of the question, whatever the
    // answer source.
    host.SetQuestionNote([] { return std::string("Nothing answered on COM3.\nA second line."); });
    EXPECT_EQ(host.AskYesNo("Continue?"), row.yes);
    ASSERT_GE(display.events.size(), 3u);
    EXPECT_EQ(display.events[0], "Nothing answered on COM3.");
    EXPECT_EQ(display.events[1], "A second line.");
    EXPECT_EQ(display.events[2], "Continue?");
    EXPECT_EQ(host.AnsweredNoBy(), row.answeredBy);
  }
}

}  // namespace
}  // namespace p25
