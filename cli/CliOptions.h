#pragma once
#include <optional>
#include <string>
#include <vector>

#include "app/SupportLog.h"

namespace p25 {

enum class CliAnswer { Ask, Yes, No };

struct CliOptions {
  std::string port;                // the first of ports
  std::vector<std::string> ports;  // every --port, in order
  int baudIndex = 2;
  CliAnswer answer = CliAnswer::Ask;
  std::string firmwareDir;
  std::string recoveryDir;
  std::string logFile;
  bool trace = false;
  std::string historyFile;  // --history; else P25UPDATE_HISTORY or the default
  std::string historyKey;   // --history-key; else P25UPDATE_HISTORY_KEY
  bool showHistory = false;
  std::string esn;  // --show-history of this radio only
  bool csv = false;
  bool verifyHistory = false;
  bool json = false;  // results as JSON on standard output, human lines on standard error
  bool listPorts = false;
  bool bench = false;  // every port a bench position, radio after radio
  int benchCount = 0;  // with --bench: end after this many radios; 0: at Ctrl-C
  bool versions = false;
  bool version = false;
  bool help = false;
};

// Parses the command line; on a mistake returns nothing and says why in error.
std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& args, std::string& error);
const char* CliUsage();
// Where the support log of an update goes and whether it traces, by the options and the environment.
SupportLogOptions LogOptionsFor(const CliOptions& options);

}  // namespace p25
