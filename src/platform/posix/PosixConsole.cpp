/*
 * Serves the console on POSIX: isatty and the window-size ioctl answer the terminal questions, one
 * handler for SIGINT and SIGTERM raises the shared stop, and answers are read only after polling
 * input together with the stop's wake descriptor.
 */
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/Console.h"
#include "platform/StopSignal.h"

namespace p25 {

namespace {

volatile std::sig_atomic_t interrupted = 0;
StopSignal* stopSignal = nullptr;
const char* stopNote = "";

// Only async-signal-safe steps: a second signal exits at once with 130, and the note's length is
// counted by hand and sent with write instead of stdio.
void OnInterrupt(int) {
  if (interrupted) _exit(130);
  interrupted = 1;
  if (stopSignal != nullptr) stopSignal->Raise();
  size_t length = 0;
  while (stopNote[length] != '\0') ++length;
  ssize_t ignored = write(STDERR_FILENO, stopNote, length);
  (void)ignored;
}

}  // namespace

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

bool EnableLiveLines(std::FILE* stream) { return IsTerminal(stream); }

int TerminalWidth(std::FILE* stream) {
  winsize size{};
  return ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

void StopOnInterrupt(StopSignal& stop, const char* note) {
  stopSignal = &stop;
  stopNote = note;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool Interrupted() { return interrupted != 0; }

bool ReadAnswer(std::FILE* in, char* line, int size, const StopSignal* stop) {
  // Blocks until input is readable or the stop wakes the poll; EINTR from the handler loops back
  // to recheck the stop.
  while (stop != nullptr && !stop->Raised()) {
    pollfd waits[2] = {{fileno(in), POLLIN, 0}, {stop->WakeDescriptor(), POLLIN, 0}};
    if (poll(waits, 2, -1) < 0 && errno != EINTR) break;
    if (waits[0].revents != 0) break;
  }
  if (stop != nullptr && stop->Raised()) return false;
  return std::fgets(line, size, in) != nullptr;
}

}  // namespace p25
