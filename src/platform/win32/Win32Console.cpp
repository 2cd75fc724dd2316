#include <io.h>
#include <windows.h>

#include <csignal>
#include <cstring>

#include "platform/Console.h"
#include "platform/StopSignal.h"

namespace p25 {

namespace {

volatile std::sig_atomic_t interrupted = 0;
StopSignal* stopSignal = nullptr;
const char* stopNote = "";

// Runs on a thread of its own that the console starts for the event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  if (interrupted) ExitProcess(130);
  interrupted = 1;
  if (stopSignal != nullptr) stopSignal->Raise();
  DWORD ignored = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), stopNote, static_cast<DWORD>(std::strlen(stopNote)), &ignored, nullptr);
  return TRUE;
}

}  // namespace

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

bool EnableLiveLines(std::FILE* stream) {
  if (!IsTerminal(stream)) return false;
  // A console takes escape sequences only once asked to; one that refuses is older than Windows 10.
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (!GetConsoleMode(handle, &mode)) return false;
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

int TerminalWidth(std::FILE* stream) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  if (!GetConsoleScreenBufferInfo(handle, &info)) return 80;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

void StopOnInterrupt(StopSignal& stop, const char* note) {
  stopSignal = &stop;
  stopNote = note;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool Interrupted() { return interrupted != 0; }

// Windows ends a console read when Ctrl-C is pressed, whichever thread reads.
bool ReadAnswer(std::FILE* in, char* line, int size, const StopSignal* stop) {
  if (stop != nullptr && stop->Raised()) return false;
  return std::fgets(line, size, in) != nullptr;
}

}  // namespace p25
