#pragma once
// The service history from the terminal: where updates record themselves, and reading it back.
#include <cstdio>

#include "CliOptions.h"
#include "app/ServiceHistory.h"

namespace p25 {

// Where the updates of these options write their records, and with which key.
HistoryOptions HistoryOptionsFor(const CliOptions& options);
// --show-history: the records as a table (or CSV), newest last; answers the exit status.
int ShowHistory(const CliOptions& options, std::FILE* out, std::FILE* err);
// --verify-history: checks the chain; 0 intact, 1 broken or unreadable, 2 a key that cannot be read.
int VerifyHistoryFile(const CliOptions& options, std::FILE* out, std::FILE* err);
// RFC 4180: a field with a comma, a quote or a line break is quoted, its quotes doubled.
std::string CsvField(const std::string& text);

}  // namespace p25
