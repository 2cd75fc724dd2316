/*
 * Presents one radio's engine calls on a Display. Views turn into activity, error and progress
 * updates, and a line is sent only when its text changed. Questions are answered from --yes or
 * --no, as No when there is no input, or from lines read on the terminal. Timers live in a
 * TimerSchedule, each started at the clock's elapsed time.
 */
#include "TerminalHost.h"

#include <algorithm>

#include "platform/Clock.h"
#include "platform/Console.h"

namespace p25 {

TerminalHost::TerminalHost(Display& display, size_t radio, std::FILE* in, CliAnswer answer, Clock& clock)
    : display_(display), radio_(radio), in_(in), answer_(answer), clock_(clock) {}

bool TerminalHost::Show(const UpdateView& view) {
  // The engine shows the Please-Wait window the moment it opens or closes it: such a view says only that.
  if (view.pleaseWait != pleaseWaitOpen_) {
    pleaseWaitOpen_ = view.pleaseWait;
    if (pleaseWaitOpen_) display_.Event(radio_, kPleaseWaitText);
    return true;
  }
  if (view.ActivityText != shownActivity_) {
    shownActivity_ = view.ActivityText;
    // An all-blank activity is remembered but not shown.
    if (view.ActivityText.find_first_not_of(' ') != std::string::npos) display_.Activity(radio_, view.ActivityText);
  }
  if (view.ErrorText != shownError_) {
    shownError_ = view.ErrorText;
    // The failure reason is asked for only when a new, non-empty error appears.
    if (!view.ErrorText.empty()) display_.Error(radio_, view.ErrorText, failureReason_ ? failureReason_() : "");
  }
  display_.Progress(radio_, view);
  return true;
}

void TerminalHost::ShowMessage(const std::string& text) { display_.Event(radio_, "Notice: " + text); }

void TerminalHost::StartTimer(int id, uint32_t periodMs) { timers_.Start(id, periodMs, clock_.ElapsedMs()); }
void TerminalHost::StopTimer(int id) { timers_.Stop(id); }

bool TerminalHost::AskYesNo(const std::string& text) {
  // Cleared for each question, so AnsweredNoBy speaks only of the latest one.
  answeredNoBy_.clear();
  if (questionNote_) {
    const std::string note = questionNote_();
    // Each line of the note becomes its own event; a trailing newline adds no empty line.
    for (size_t start = 0; start < note.size();) {
      const size_t end = std::min(note.find('\n', start), note.size());
      display_.Event(radio_, note.substr(start, end - start));
      start = end + 1;
    }
  }
  display_.Event(radio_, text);
  if (answer_ != CliAnswer::Ask) {
    display_.Event(radio_, answer_ == CliAnswer::Yes ? "Answered Yes (--yes)." : "Answered No (--no).");
    if (answer_ == CliAnswer::No) answeredNoBy_ = "--no answered the question No";
    return answer_ == CliAnswer::Yes;
  }
  if (in_ == nullptr) {
    display_.Event(radio_, "Answered No: no terminal to ask on (use --yes or --no).");
    answeredNoBy_ = "the program answered the question No, having no terminal to ask on";
    return false;
  }
  // Other replies ask again. A failed read, from a raised stop or the end of input, counts as No
  // and leaves answeredNoBy_ empty.
  for (;;) {
    display_.Prompt("Continue? [y/n] ");
    char line[64];
    const bool read = ReadAnswer(in_, line, sizeof line, stop_);
    display_.PromptDone(read);
    if (!read) return false;
    if (line[0] == 'y' || line[0] == 'Y') return true;
    if (line[0] == 'n' || line[0] == 'N') return false;
  }
}

void TerminalHost::Beep() { display_.Beep(); }

}  // namespace p25
