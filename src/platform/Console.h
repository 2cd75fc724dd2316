#pragma once
// The console a command-line program runs in: whether a stream is a terminal, and Ctrl-C.
#include <cstdio>

namespace p25 {

class StopSignal;

bool IsTerminal(std::FILE* stream);
// Readies a terminal for lines redrawn in place with escape sequences; false when it cannot take them
// (not a terminal, or a console too old), and then plain lines are written instead.
bool EnableLiveLines(std::FILE* stream);
// Columns of the terminal the stream writes to; 80 when it does not say.
int TerminalWidth(std::FILE* stream);

// From now on Ctrl-C (and SIGTERM, or the console closing) raises the stop and writes note to the
// error stream; a second one ends the program at once with status 130.
void StopOnInterrupt(StopSignal& stop, const char* note);
// Ctrl-C has been pressed.
bool Interrupted();

// Reads a line typed in answer, unless the stop is raised first (Ctrl-C reaches another thread than the
// one reading); false at the end of input or once the stop is raised.
bool ReadAnswer(std::FILE* in, char* line, int size, const StopSignal* stop);

}  // namespace p25
