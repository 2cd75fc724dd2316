/*
 * Serves the simulated radio behind a pseudo-terminal. Bytes a client writes to the slave are read
 * from the master, stamped with the client's configured rate and an arrival time, and queued for
 * the radio. The radio's output passes through the rate garbler into a bounded buffer that is
 * flushed back to the master. After Open has created the line and the link, Serve loops: it
 * applies power signals, replugs or pulls the cable when due, exchanges bytes, and waits in ppoll
 * until the next due moment. Pulling closes both descriptors and the link, and replugging calls
 * OpenLine again for a new pseudo-terminal.
 */
#include "PtyServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace p25 {

namespace {

// Radio output beyond this many pending bytes is dropped instead of buffered.
constexpr size_t kOutputLimit = 65536;
// Longest single ppoll wait when nothing earlier is due.
constexpr uint64_t kIdleWaitMicros = 1'000'000;
// Interval between checks of a port left in exclusive mode.
constexpr uint64_t kStaleLockCheckMicros = 50'000;

// Maps a termios speed to bits per second; any other speed gives 0.
uint32_t RateOf(speed_t speed) {
  switch (speed) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    default: return 0;
  }
}

// Reads errno at call time, so it must follow the failing call directly.
std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

PtyServer::~PtyServer() { CloseLine(); }

void PtyServer::CloseLine() {
  if (!linkPath_.empty()) {
    // Remove the link only if it is still ours.
    std::array<char, PATH_MAX> target{};
    // readlink does not terminate the text, so only its n bytes are compared with the slave path.
    const ssize_t n = ::readlink(linkPath_.c_str(), target.data(), target.size() - 1);
    if (n > 0 && std::string(target.data(), static_cast<size_t>(n)) == slavePath_) ::unlink(linkPath_.c_str());
  }
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
  // -1 marks both closed, so a later CloseLine, from the destructor after a pull, closes nothing
  // twice.
  slave_ = master_ = -1;
  // Bytes queued in either direction belong to the old line and go with it.
  input_.clear();
  output_.clear();
}

bool PtyServer::Open(const std::string& linkPath, std::string& error) {
  linkPath_ = linkPath;
  if (!OpenLine(error)) return false;
  // readyAt_ is set only here and not on a replug, so --pull-cable-after-seconds counts from the
  // first READY.
  readyAt_ = clock_.ElapsedMicros();
  return true;
}

bool PtyServer::OpenLine(std::string& error) {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) {
    error = Errno("posix_openpt");
    return false;
  }
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    error = Errno("grantpt/unlockpt");
    return false;
  }
  std::array<char, 128> name{};
  if (::ptsname_r(master_, name.data(), name.size()) != 0) {
    error = Errno("ptsname");
    return false;
  }
  slavePath_ = name.data();
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Holding the slave open keeps the master from reading EIO between the client's opens, and keeps
  // the client's settings. It is not locked: the client locks it for itself.
  slave_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave_ < 0) {
    error = Errno(("open " + slavePath_).c_str());
    return false;
  }
  termios t{};
  if (::tcgetattr(slave_, &t) == 0) {
    // Raw from the start, so nothing the radio says is echoed back to it before a client configures it.
    ::cfmakeraw(&t);
    ::cfsetispeed(&t, B9600);
    ::cfsetospeed(&t, B9600);
    ::tcsetattr(slave_, TCSANOW, &t);
  }
  struct stat st{};
  // An existing symbolic link at the path is replaced; a file or directory there is refused
  // instead of being removed.
  if (::lstat(linkPath_.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      error = linkPath_ + " exists and is not a symbolic link";
      return false;
    }
    ::unlink(linkPath_.c_str());
  }
  if (::symlink(slavePath_.c_str(), linkPath_.c_str()) != 0) {
    error = Errno(("symlink " + linkPath_).c_str());
    return false;
  }
  // Paced input starts from now, so no byte is scheduled before this line existed.
  inputFree_ = clock_.ElapsedMicros();
  return true;
}

bool PtyServer::PullDue(uint64_t now) const {
  // The cable is pulled once at most: after a replug, neither the write count nor the timer pulls
  // it again.
  if (pulled_) return false;
  if (cable_.pullAfterWrites > 0 && radio_.Stats().writes >= cable_.pullAfterWrites) return true;
  // The timer is optional and counts from readyAt_.
  return cable_.pullAfterMicros && now >= readyAt_ + *cable_.pullAfterMicros;
}

void PtyServer::PullCable(uint64_t now) {
  // pulled_ stays set for good, while unplugged_ is cleared on replug.
  pulled_ = unplugged_ = true;
  CloseLine();
  if (cable_.replugAfterMicros) replugAt_ = now + *cable_.replugAfterMicros;
  radio_.Note("cable pulled");
  timespec wall{};
  ::clock_gettime(CLOCK_REALTIME, &wall);
  char line[64];
  // Wall time as seconds and microseconds: a tv_nsec of 250000000 prints as .250000.
  std::snprintf(line, sizeof line, "UNPLUGGED %lld.%06ld", static_cast<long long>(wall.tv_sec), wall.tv_nsec / 1000);
  if (announce_) announce_(line);
}

void PtyServer::ReleaseStaleExclusiveMode(uint64_t now) {
  if (slave_ < 0 || now < staleCheckAt_) return;
  staleCheckAt_ = now + kStaleLockCheckMicros;
  // A port's exclusive mode ends with its last close; ours never closes, so a client killed while it
  // held the port would keep it from everyone. Exclusive without the client's lock means it is gone.
  int exclusive = 0;
  exclusive_ = ::ioctl(slave_, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
  // A client that is still alive keeps its flock, so this non-blocking attempt fails and the port
  // is left alone. Only when the lock can be taken is exclusive mode cleared and the lock dropped
  // again.
  if (!exclusive_ || ::flock(slave_, LOCK_EX | LOCK_NB) != 0) return;
  ::ioctl(slave_, TIOCNXCL);
  ::flock(slave_, LOCK_UN);
  exclusive_ = false;
}

uint32_t PtyServer::ClientRate() const {
  termios t{};
  // Rate 0 when the slave's settings cannot be read, or when the speed is not one RateOf knows.
  if (::tcgetattr(slave_, &t) != 0) return 0;
  return RateOf(::cfgetospeed(&t));
}

void PtyServer::Exchange(uint64_t now) {
  // Delivers every queued byte whose time has come, in order, before the radio runs up to now.
  while (!input_.empty() && input_.front().at <= now) {
    const Arrival a = input_.front();
    input_.pop_front();
    radio_.Hear(a.at, a.byte, a.rate);
  }
  radio_.RunUntil(now);
  uint8_t byte = 0;
  uint32_t rate = 0;
  const uint32_t clientRate = ClientRate();
  while (radio_.TakeOutput(now, byte, rate)) {
    // Output is still taken from the radio while the cable is out, so it drains and is lost
    // instead of piling up.
    if (master_ < 0) continue;  // sent into a pulled cable
    scratch_.clear();
    // Gets the radio's rate and the client's; what it puts in scratch_ is what the client
    // receives.
    garbler_.Pass(byte, rate, clientRate, scratch_);
    for (uint8_t b : scratch_)
      if (output_.size() < kOutputLimit) output_.push_back(b);
  }
}

bool PtyServer::ReadInput(std::string& error) {
  std::array<uint8_t, 4096> buffer{};
  for (;;) {
    // The master is non-blocking, so the loop reads until nothing is left.
    const ssize_t n = ::read(master_, buffer.data(), buffer.size());
    if (n > 0) {
      const uint32_t rate = ClientRate();
      const uint64_t now = clock_.ElapsedMicros();
      for (ssize_t i = 0; i < n; ++i) {
        // The pseudo-terminal hands bytes over at once; on a paced line each takes its 10 bits.
        const uint64_t at = realtime_ ? std::max(now, inputFree_) + ByteMicros(rate) : now;
        inputFree_ = at;
        input_.push_back({at, buffer[static_cast<size_t>(i)], rate});
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // End of file, no data for now, or EIO from a hung-up slave all end the read without error.
    if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EIO) return true;
    error = Errno("read from pseudo-terminal");
    return false;
  }
}

bool PtyServer::FlushOutput(std::string& error) {
  while (!output_.empty()) {
    const ssize_t n = ::write(master_, output_.data(), output_.size());
    if (n > 0) {
      // A partial write removes only the bytes that went out.
      output_.erase(output_.begin(), output_.begin() + n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // The rest waits for the next POLLOUT.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    error = Errno("write to pseudo-terminal");
    return false;
  }
  return true;
}

bool PtyServer::Serve(const sigset_t& waitMask, volatile std::sig_atomic_t& stop,
                      volatile std::sig_atomic_t& powerCycle, std::string& error) {
  while (stop == 0) {
    // 2 switches off and any other nonzero value power-cycles; it is cleared once handled.
    if (powerCycle != 0) {
      if (powerCycle == 2) radio_.SwitchOff();
      else radio_.PowerCycle();
      powerCycle = 0;
    }
    const uint64_t now = clock_.ElapsedMicros();
    // Replugs only when a replug delay is configured; otherwise the cable stays out.
    if (unplugged_ && cable_.replugAfterMicros && now >= replugAt_) {
      if (!OpenLine(error)) return false;
      unplugged_ = false;
      radio_.Note("cable plugged in: " + slavePath_);
      if (announce_) announce_("PLUGGED " + slavePath_);
    }
    // Exchange runs before PullDue, so a write counted in this pass triggers the pull at once, and
    // CloseLine then discards the reply just queued.
    Exchange(now);
    ReleaseStaleExclusiveMode(now);
    if (PullDue(now)) PullCable(now);
    // While the cable is out master_ is -1, so flushing is skipped.
    if (!unplugged_ && !FlushOutput(error)) return false;

    // Waits until the earliest of: queued input, the radio's next wakeup, the replug, the timed
    // pull, or the stale-lock check, and never longer than the idle cap.
    uint64_t next = now + kIdleWaitMicros;
    if (!input_.empty()) next = std::min(next, input_.front().at);
    if (const auto wake = radio_.NextWakeup()) next = std::min(next, *wake);
    if (unplugged_ && cable_.replugAfterMicros) next = std::min(next, replugAt_);
    if (!pulled_ && cable_.pullAfterMicros) next = std::min(next, readyAt_ + *cable_.pullAfterMicros);
    if (exclusive_) next = std::min(next, staleCheckAt_);
    // A due time already passed gives a zero wait, so ppoll only polls.
    const uint64_t wait = next > now ? next - now : 0;
    timespec ts{static_cast<time_t>(wait / 1'000'000), static_cast<long>((wait % 1'000'000) * 1000)};
    // POLLOUT is asked only when output is pending; otherwise a writable master would wake ppoll
    // constantly.
    pollfd p{master_, static_cast<short>(POLLIN | (output_.empty() ? 0 : POLLOUT)), 0};
    // With the cable out there is no line to watch, only time and signals.
    const int r = ::ppoll(unplugged_ ? nullptr : &p, unplugged_ ? 0 : 1, &ts, &waitMask);
    if (r < 0) {
      if (errno == EINTR) continue;
      error = Errno("ppoll");
      return false;
    }
    // A read error stops serving and leaves its message in error.
    if (r > 0 && (p.revents & POLLIN) != 0 && !ReadInput(error)) return false;
    if (r > 0 && (p.revents & POLLIN) == 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      // Nothing to read but the descriptor keeps waking us: wait a little instead of spinning.
      const timespec pause{0, 10'000'000};
      ::nanosleep(&pause, nullptr);
    }
  }
  // Reached only once stop is set.
  return true;
}

}  // namespace p25
