/*
 * Turns the command line of p25update-cli into CliOptions and derives the support log's options
 * from them. ParseCliOptions reads the arguments in one pass, refusing a bad value as soon as it
 * meets one, and then checks how the options combine; the first rule broken is reported through
 * error and no options are returned. CliUsage is the help text that describes those rules, and
 * LogOptionsFor turns the parsed --log and --trace into SupportLogOptions.
 */
#include "CliOptions.h"

#include "platform/LogFolder.h"

namespace p25 {

// Returns a string literal, so the pointer stays valid for the whole program.
const char* CliUsage() {
  // Each line names the program, so that the manual page's synopsis takes every one of them.
  return "Usage: p25update-cli --port DEVICE [--port DEVICE...] [OPTION...]\n"
         "  or:  p25update-cli --bench --port DEVICE [--port DEVICE...] --yes|--no [--bench-count N]\n"
         "  or:  p25update-cli --show-history [--esn ESN] [--csv] [--history FILE]\n"
         "  or:  p25update-cli --verify-history [--history FILE] [--history-key FILE]\n"
         "  or:  p25update-cli --list-ports | --versions | --version | --help\n"
         "\n"
         "Updates the firmware of the radio on DEVICE, as the window's Update button does. Given\n"
         "several ports, updates their radios at once, each on its own, and ends with a summary.\n"
         "\n"
         "Options of an update: --baud, --yes, --no, --firmware-dir, --recovery-dir, --log, --trace,\n"
         "--history, --history-key, --json.\n"
         "\n"
         "  --port DEVICE       serial device the radio is connected to (for example /dev/ttyUSB0)\n"
         "  --baud RATE         rate to raise the link to for the download: 9600, 19200 or 38400\n"
         "                      (default 38400; lower rates are tried if the radio refuses)\n"
         "  --yes, --no         answer to the question asked when the radio reports no serial number;\n"
         "                      without either it is asked on the terminal, and answered No when\n"
         "                      there is no terminal; required with more than one port\n"
         "  --firmware-dir DIR  use the firmware files of DIR (flash.dat, flash.sgn, controlA.dat, ...)\n"
         "                      instead of the carried ones; they are read again at every update\n"
         "  --recovery-dir DIR  folder of the recovery files that keep each radio's serial number\n"
         "                      (default: the machine's shared recovery folder when writable,\n"
         "                      else the user's own; the same for the window)\n"
         "  --log FILE          write the update's support log to FILE, with one port only (default:\n"
         "                      a new file per radio in $XDG_STATE_HOME/p25update/logs, or\n"
         "                      ~/.local/state/p25update/logs; %LOCALAPPDATA%\\p25update\\logs on\n"
         "                      Windows; the newest 50 are kept)\n"
         "  --trace             add every byte sent and received, in hex and decoded, to the log\n"
         "                      (P25UPDATE_TRACE=1 does the same)\n"
         "  --history FILE      append each update's record to the service history FILE (default:\n"
         "                      P25UPDATE_HISTORY, else $XDG_DATA_HOME/p25update/history.jsonl, or\n"
         "                      ~/.local/share/p25update/history.jsonl; %LOCALAPPDATA%\\p25update\\\n"
         "                      history.jsonl on Windows); also the file the commands below read\n"
         "  --history-key FILE  seal records with HMAC-SHA-256 under the shop's key in FILE (default:\n"
         "                      P25UPDATE_HISTORY_KEY), and verify them with it\n"
         "  --json              print each radio's result as one JSON object on standard output, with\n"
         "                      the fields of its history record; the other lines go to standard error\n"
         "  --bench             a service bench: every port is a position that updates each radio\n"
         "                      connected to it, once, and waits for it to leave before the next;\n"
         "                      a DEVICE with * makes every matching device a position as it appears\n"
         "                      (for example '/dev/serial/by-path/*'); runs until Ctrl-C\n"
         "  --bench-count N     with --bench: end once N radios have been updated or have failed\n"
         "  --show-history      print the service history as a table, newest last\n"
         "  --esn ESN           with --show-history: only the records of the radio with this ESN\n"
         "  --csv               with --show-history: CSV for a spreadsheet instead of the table\n"
         "  --verify-history    check that no record of the history was altered, removed or moved;\n"
         "                      names the first line that breaks the chain (exit status 1)\n"
         "  --list-ports        print the serial ports of this machine, one per line, each with the adapter behind it\n"
         "  --versions          print the software versions carried for each radio family\n"
         "  --version           print the version of this program\n"
         "  --help              print this text\n"
         "\n"
         "Exit status: 0 update completed (every radio's), 1 an update failed, 2 wrong usage,\n"
         "130 interrupted (Ctrl-C stops every update as the window's Cancel does).\n";
}

std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& args, std::string& error) {
  CliOptions options;
  bool answerGiven = false;
  // Arguments are read in order, and an option that takes a value consumes the next argument
  // whatever it is: "--port --yes" makes "--yes" the port.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Fails on a missing or empty next argument; on success it moves i past the value, so the loop
    // does not read the value as an option.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = arg + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    if (arg == "--port") {
      std::string port;
      if (!value(port)) return std::nullopt;
      // Ports are compared as text, so /dev/ttyUSB0 and a by-id link to the same device are both
      // accepted.
      for (const std::string& known : options.ports) {
        if (known == port) {
          error = "--port " + port + " is given twice";
          return std::nullopt;
        }
      }
      options.ports.push_back(port);
    } else if (arg == "--baud") {
      std::string rate;
      if (!value(rate)) return std::nullopt;
      // The rate is kept as an index: 9600 is 0, 19200 is 1 and 38400 is 2.
      if (rate == "9600") options.baudIndex = 0;
      else if (rate == "19200") options.baudIndex = 1;
      else if (rate == "38400") options.baudIndex = 2;
      else {
        error = "--baud must be 9600, 19200 or 38400, not " + rate;
        return std::nullopt;
      }
    } else if (arg == "--yes" || arg == "--no") {
      const CliAnswer answer = arg == "--yes" ? CliAnswer::Yes : CliAnswer::No;
      // Repeating the same answer is accepted; only --yes together with --no, in either order, is
      // an error. answerGiven tells a first answer from a repeated one, since the default answer
      // is Ask.
      if (answerGiven && answer != options.answer) {
        error = "--yes and --no exclude each other";
        return std::nullopt;
      }
      answerGiven = true;
      options.answer = answer;
    } else if (arg == "--firmware-dir") {
      if (!value(options.firmwareDir)) return std::nullopt;
    } else if (arg == "--recovery-dir") {
      if (!value(options.recoveryDir)) return std::nullopt;
    } else if (arg == "--log") {
      if (!value(options.logFile)) return std::nullopt;
    } else if (arg == "--history") {
      if (!value(options.historyFile)) return std::nullopt;
    } else if (arg == "--history-key") {
      if (!value(options.historyKey)) return std::nullopt;
    } else if (arg == "--show-history") {
      options.showHistory = true;
    } else if (arg == "--esn") {
      if (!value(options.esn)) return std::nullopt;
    } else if (arg == "--csv") {
      options.csv = true;
    } else if (arg == "--verify-history") {
      options.verifyHistory = true;
    } else if (arg == "--json") {
      options.json = true;
    } else if (arg == "--trace") {
      options.trace = true;
    } else if (arg == "--bench") {
      options.bench = true;
    } else if (arg == "--bench-count") {
      std::string count;
      if (!value(count)) return std::nullopt;
      // Digits only, at most six of them so stoi cannot overflow, and at least 1: "-3" and "2x"
      // fail the first test, "1234567" the second and "0" the last. An empty value was already
      // refused by value.
      if (count.find_first_not_of("0123456789") != std::string::npos || count.size() > 6 || std::stoi(count) < 1) {
        error = "--bench-count must be a number of radios, not " + count;
        return std::nullopt;
      }
      options.benchCount = std::stoi(count);
    } else if (arg == "--list-ports") {
      options.listPorts = true;
    } else if (arg == "--versions") {
      options.versions = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else {
      // Anything not matched above, including a bare argument with no option before it, ends
      // parsing at once.
      error = "unknown option " + arg;
      return std::nullopt;
    }
  }
  // The combination checks run only after every argument has been read, in this order, so only the
  // first broken rule is reported.
  if (options.showHistory && options.verifyHistory) {
    error = "--show-history and --verify-history exclude each other";
    return std::nullopt;
  }
  // When both are given without --show-history, the message names --csv.
  if (!options.showHistory && (options.csv || !options.esn.empty())) {
    error = std::string(options.csv ? "--csv" : "--esn") + " goes with --show-history";
    return std::nullopt;
  }
  // readsHistory marks the commands that only read the service history; a port given with them is
  // an error rather than ignored.
  const bool readsHistory = options.showHistory || options.verifyHistory;
  if (readsHistory && !options.ports.empty()) {
    error = "--show-history and --verify-history read the history; they update no radio";
    return std::nullopt;
  }
  // Only the commands that update a radio need a port; --help, --version, --list-ports, --versions
  // and the two history commands run without one.
  if (!options.help && !options.version && !options.listPorts && !options.versions && !readsHistory &&
      options.ports.empty()) {
    error = "--port DEVICE is required";
    return std::nullopt;
  }
  if (!options.bench && options.benchCount > 0) {
    error = "--bench-count goes with --bench";
    return std::nullopt;
  }
  for (const std::string& port : options.ports) {
    // The same test as IsPortPattern: only the bench can use a pattern, because it turns each
    // matching device into a position.
    if (!options.bench && port.find_first_of("*?") != std::string::npos) {
      error = "--port " + port + " names several devices; that takes --bench";
      return std::nullopt;
    }
  }
  // Nobody waits at a bench to answer.
  if (options.bench && options.answer == CliAnswer::Ask) {
    // With --yes or --no given, the bench answers the serial number question for every radio
    // without asking.
    error = "with --bench, --yes or --no is required";
    return std::nullopt;
  }
  // One question cannot be put to several radios at once.
  if (options.ports.size() > 1 && options.answer == CliAnswer::Ask) {
    error = "with more than one --port, --yes or --no is required";
    return std::nullopt;
  }
  // One file cannot hold several radios' logs; each gets its own in the log folder.
  if ((options.ports.size() > 1 || options.bench) && !options.logFile.empty()) {
    // A --log file is refused with --bench even for a single port, since a bench updates radio
    // after radio.
    error = "--log FILE takes one --port; with several, each radio's log goes to the log folder";
    return std::nullopt;
  }
  // port is set to the first of ports; with no port given, it keeps its default.
  if (!options.ports.empty()) options.port = options.ports.front();
  return options;
}

SupportLogOptions LogOptionsFor(const CliOptions& options) {
  SupportLogOptions log;
  log.program = "p25update-cli";
  log.file = options.logFile;
  // The log folder is set only when no --log file was given, so a named file takes its place.
  if (log.file.empty()) log.folder = DefaultLogFolder();
  // Tracing is on when either --trace or the environment asks for it; neither can turn the other
  // off.
  log.trace = options.trace || TraceRequestedByEnvironment();
  return log;
}

}  // namespace p25
