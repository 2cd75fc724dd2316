#include "TerminalHost.h"

#include <cstring>

#include "platform/Clock.h"
#include "platform/PortAdvice.h"
#include "platform/SerialDevice.h"
#include "radio/RadioLink.h"

namespace p25 {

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

TerminalHost::TerminalHost(std::FILE* out, std::FILE* in, bool interactive, CliAnswer answer, Clock& clock)
    : out_(out), in_(in), interactive_(interactive), answer_(answer), clock_(clock) {
}

void TerminalHost::FinishLine() {
  if (!liveLine_) return;
  std::fputs("\r\033[K", out_);
  liveLine_ = false;
}

void TerminalHost::PrintLine(const std::string& text) {
  FinishLine();
  std::fprintf(out_, "%s\n", text.c_str());
  std::fflush(out_);
}

void TerminalHost::ShowMessage(const std::string& text) { PrintLine("Notice: " + text); }

void TerminalHost::StartTimer(int id, uint32_t periodMs) { timers_.Start(id, periodMs, clock_.ElapsedMs()); }
void TerminalHost::StopTimer(int id) { timers_.Stop(id); }

bool TerminalHost::AskYesNo(const std::string& text) {
  if (questionNote_) {
    const std::string note = questionNote_();
    if (!note.empty()) PrintLine(note);
  }
  PrintLine(text);
  if (answer_ != CliAnswer::Ask) {
    PrintLine(answer_ == CliAnswer::Yes ? "Answered Yes (--yes)." : "Answered No (--no).");
    return answer_ == CliAnswer::Yes;
  }
  if (!interactive_ || in_ == nullptr) {
    PrintLine("Answered No: no terminal to ask on (use --yes or --no).");
    return false;
  }
  for (;;) {
    std::fputs("Continue? [y/n] ", out_);
    std::fflush(out_);
    char line[64];
    if (std::fgets(line, sizeof line, in_) == nullptr) return false;
    if (line[0] == 'y' || line[0] == 'Y') return true;
    if (line[0] == 'n' || line[0] == 'N') return false;
  }
}

void TerminalHost::Beep() {
  if (interactive_) {
    std::fputc('\a', out_);
    std::fflush(out_);
  }
}


void TerminalHost::ExplainSystemError() {
  if (link_ == nullptr) return;
  uint32_t code = 0;
  uint32_t system = 0;
  link_->LastError(&code, &system);
  const bool lost = link_->DeviceLost();
  if (system == 0 || (code != kErrorPortOpen && code != kErrorPortConfiguration && !lost)) return;
  std::string reason = SystemErrorText(system);
  if (lost) {
    PrintLine("Reason: " + reason + ": the port's device went away (cable or USB adapter unplugged, or the radio's "
              "side of the line closed); reconnect it and update the radio again");
    return;
  }
  reason += PortRefusalAdvice(system, device_);
  PrintLine("Reason: " + reason);
}

bool TerminalHost::Show(const UpdateView& view) {
  // The engine shows the Please-Wait window the moment it opens or closes it: such a view says only that.
  if (view.pleaseWait != pleaseWaitOpen_) {
    pleaseWaitOpen_ = view.pleaseWait;
    if (pleaseWaitOpen_) PrintLine("Please Wait. Do not disconnect the radio while the orange LED is lit.");
    return true;
  }
  const UpdateView& values = view;
  const bool blank = values.ActivityText.find_first_not_of(' ') == std::string::npos;
  if (values.ActivityText != shownActivity_) {
    shownActivity_ = values.ActivityText;
    if (!blank) PrintLine(values.ActivityText);
  }
  if (values.ErrorText != shownError_) {
    shownError_ = values.ErrorText;
    if (!values.ErrorText.empty()) {
      PrintLine(values.ErrorText);
      ExplainSystemError();
    }
  }
  DrawProgress(values);
  return true;
}

void TerminalHost::DrawProgress(const UpdateView& values) {
  if (!values.overallShown) return;
  std::string line =
      "overall " + Bar(values.overallPercent, 20) + " " + std::to_string(values.overallPercent) + "%";
  if (values.stepShown)
    line += "  image " + Bar(values.stepPercent, 10) + " " + std::to_string(values.stepPercent) + "%";
  if (values.bytesShown && !values.BytesRemainingText.empty())
    line += "  bytes remaining " + values.BytesRemainingText;
  if (values.timeShown && !values.TimeRemainingText.empty())
    line += "  time remaining " + values.TimeRemainingText;
  if (line == lastProgress_) return;
  if (interactive_) {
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

}  // namespace p25
