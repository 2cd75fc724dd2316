#pragma once
// The console a command-line program runs in: whether a stream is a terminal, and Ctrl-C.
#include <cstdio>

namespace p25 {

class StopSignal;

bool IsTerminal(std::FILE* stream);
// Columns of the terminal the stream writes to; 80 when it does not say.
int TerminalWidth(std::FILE* stream);

// From now on Ctrl-C (and SIGTERM, or the console closing) raises the stop and writes note to the
// error stream; a second one ends the program at once with status 130.
void StopOnInterrupt(StopSignal& stop, const char* note);
// Ctrl-C has been pressed.
bool Interrupted();

}  // namespace p25
