#pragma once
// Why an update ended as it did and what to do now, in the same words in the windows, the terminal
// and the support log.
#include <cstdint>
#include <string>

namespace p25 {

class LinkStatus;

// The system's reason for a port that would not open or be set up, or whose device went away, and
// what to do about it; "" when the error is not the system's. device: the device that was opened.
std::string PortReason(const LinkStatus& status, bool deviceLost, const std::string& device);

// Nothing a radio would say came back on the port at the start of an update: what that means and what
// to check, for before the question it leads to. heard: some bytes came back, though not an answer.
std::string NoAnswerAdvice(const std::string& port, bool heard);
// Why an update ended at that question answered No by the program rather than a person, whose words
// ("stopped by user") would otherwise mislead. answeredBy: who answered, as a clause.
std::string AnsweredForYouReason(const std::string& port, bool radioAnswered, const std::string& answeredBy);

// Where a window keeps word of an update that Exit left unfinished, for its next start: a file in the
// user's state folder; empty when the environment names none.
std::string UnfinishedUpdateFile();
// Keeps the text for the next start (false when it cannot be written).
bool KeepUnfinishedUpdate(const std::string& text);
// The text kept by an earlier start, removed once read; empty when there is none.
std::string TakeUnfinishedUpdate();

}  // namespace p25
