/*
 * Builds a whole updater for tests: an UpdateSession over a SimulatedRadio reached through a
 * SimulatedLine wrapped in a LineTap, on a VirtualClock, with FakeHost as the window. An update
 * can then be driven tick by tick and inspected. While session is constructed, MakeLine stores the
 * raw line and the tap so that tests can inject faults or pull the cable. SmallFirmware supplies a
 * compact, signed image set in place of GeneratedFirmware. RunUpdate and RunUntilFinished pump the
 * host's timers and append each new previous state to states.
 */
#pragma once
// An updater (engine, catalogue, link) wired to a simulated radio on virtual time, with a window
// double, for running whole updates tick by tick.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "LineTap.h"
#include "PlaceholderSignature.h"
#include "SimulatedLine.h"
#include "SimulatedRadio.h"
#include "app/UpdateSession.h"
#include "images/Catalogue.h"
#include "images/LoadModule.h"
#include "platform/Clock.h"
#include "radio/RadioLink.h"
#include "support/FakeHost.h"
#include "support/FolderFirmware.h"

namespace p25 {
// gtest looks this overload up by argument type, so failure messages print an UpdateState by its
// name rather than its number.
inline void PrintTo(UpdateState state, std::ostream* out) { *out << UpdateStateName(state); }
}  // namespace p25

namespace p25::testing {

// Resources in memory: a small firmware set at the carried addresses, signed as the radio checks.
class SmallFirmware final : public ResourceSource {
public:
  struct Image {
    const char* name;
    uint16_t datId;
    uint16_t sgnId;
    uint32_t byteAddress;
    uint32_t words;
  };
  static std::vector<Image> Table() {
    // Each row gives an image's byte load address and its length in 16-bit words. The 501 images
    // reuse the controlA and dsp addresses.
    return {{"flash", 145, 101, 0x200000, 300},  {"controlA", 131, 103, 0x10000, 250},
            {"controlB", 152, 102, 0x100000, 1400}, {"dsp", 133, 104, 0xC0000, 260},
            {"control", 164, 185, 0x10000, 520},  {"dsp501", 176, 186, 0xC0000, 130}};
  }

  explicit SmallFirmware(std::set<uint16_t> missing = {}) {
    for (const Image& image : Table()) {
      std::vector<uint8_t> bytes;
      // The four header lines hold the word address (half the byte address) and the word count,
      // low half first: flash at 0x200000 with 300 words gives 0000, 0010, 012c, 0000.
      std::string text = Line(static_cast<uint16_t>((image.byteAddress / 2) & 0xFFFF)) +
                         Line(static_cast<uint16_t>((image.byteAddress / 2) >> 16)) +
                         Line(static_cast<uint16_t>(image.words & 0xFFFF)) + Line(static_cast<uint16_t>(image.words >> 16));
      for (uint32_t i = 0; i < image.words; ++i) {
        // The words come from the index and datId alone, so every run builds the same bytes, and
        // images of equal length still differ.
        const auto word = static_cast<uint16_t>((i * 40503u + image.datId * 977u) & 0xFFFF);
        text += Line(word);
        // The words are stored high byte first, and these are the bytes the signature covers.
        bytes.push_back(static_cast<uint8_t>(word >> 8));
        bytes.push_back(static_cast<uint8_t>(word));
      }
      const auto signature = placeholder::SignImage(image.byteAddress, bytes.data(), bytes.size());
      // A missing id leaves only that resource absent, so Find fails for it while images_ still
      // holds the bytes for comparison.
      if (!missing.count(image.datId)) items_[{"DATFILE", image.datId}] = text;
      if (!missing.count(image.sgnId)) items_[{"SGNFILE", image.sgnId}] = std::string(signature.begin(), signature.end());
      images_[image.name] = bytes;
    }
  }
  // found points into the stored string, so it stays usable only while that entry is not replaced
  // or destroyed.
  bool Find(std::string_view type, uint16_t id, ResourceBytes& found) const override {
    auto it = items_.find({std::string(type), id});
    if (it == items_.end()) return false;
    found.data = reinterpret_cast<const uint8_t*>(it->second.data());
    found.size = it->second.size();
    return true;
  }
  const std::vector<uint8_t>& Bytes(const std::string& name) const { return images_.at(name); }
  void Replace(std::string_view type, uint16_t id, std::string content) { items_[{std::string(type), id}] = std::move(content); }

private:
  static std::string Line(uint16_t word) {
    char text[8];
    // Each line is four hex digits and CR LF, six bytes, which the short-image test relies on; the
    // buffer of 8 fits them and the terminator.
    std::snprintf(text, sizeof text, "%04x\r\n", word);
    return text;
  }
  std::map<std::pair<std::string, uint16_t>, std::string> items_;
  std::map<std::string, std::vector<uint8_t>> images_;
};

inline SimulatedRadio::Options RadioOptions() {
  SimulatedRadio::Options options;
  options.serialNumber = 12345;
  // The recovery file is named from these ESN halves, giving the 1234ABCD the failure tests look
  // for.
  options.esnHigh = 0x1234;
  options.esnLow = 0xABCD;
  options.hwFeatures = 1;
  return options;
}

// An updater with the tests' own full-size set unless a set is handed in.
struct EngineRig {
  // resources must outlive the rig when passed, because the session refers to it; the default
  // GeneratedFirmware is the full-size set.
  explicit EngineRig(SimulatedRadio::Options options = RadioOptions(), const ResourceSource* resources = nullptr)
      : radio(options),
        host(clock),
        session(MakeLine(), clock, host, resources != nullptr ? *resources : GeneratedFirmware()),
        link(session.Link()),
        catalogue(session.Catalogue()),
        engine(session.Engine()) {
    // The process id and a per-process counter give each rig its own folder, so parallel runs or
    // several rigs never share recovery files.
    folder = std::filesystem::temp_directory_path() /
             ("p25engine-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(folder);
    engine.SetRecoveryDirectory(folder.string());
    session.Start();
    // Every rig starts with the first port, COM1, at the default baud index; tests that need a bad
    // selection override it with Select.
    session.Select(Ports().At(0), kDefaultBaudIndex);
  }
  ~EngineRig() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  static PortTable Ports() {
    PortTable ports;
    // The ten ports COM1 to COM10 make index 10 and -1 fall outside the table.
    for (int i = 1; i <= 10; ++i) ports.Add("COM" + std::to_string(i), "\\\\.\\COM" + std::to_string(i));
    return ports;
  }
  std::unique_ptr<SerialDevice> MakeLine() {
    auto device = std::make_unique<SimulatedLine>(radio, clock);
    line = device.get();
    // The tap sits between the session and the simulated line, so every frame sent passes through
    // it where it can be recorded, lost or cut off.
    auto tapped = std::make_unique<LineTap>(std::move(device));
    tap = tapped.get();
    return tapped;
  }

  // Presses Update and runs ticks until the engine rests in Finished (or the tick budget is spent).
  // Records the state each tick ran.
  bool RunUpdate(int maxTicks = 100000) {
    engine.OnUpdateClicked();
    return RunUntilFinished(maxTicks);
  }
  bool RunUntilFinished(int maxTicks = 100000) {
    for (int i = 0; i < maxTicks; ++i) {
      // The Finished check runs before pumping, so a rig already finished returns true without
      // another tick.
      if (engine.CurrentState() == UpdateState::Finished) return true;
      // A false return from PumpOnce ends the run with false, as when no timer is left to fire.
      if (!host.timers.PumpOnce(engine, clock)) return false;
      // Only a change of previous state is recorded, so states lists the states in the order they
      // ran, one entry per run of ticks.
      if (states.empty() || states.back() != engine.PreviousState()) states.push_back(engine.PreviousState());
      ++ticks;
    }
    return false;
  }
  std::filesystem::path RecoveryFile() const { return folder / radio.Esn(); }
  std::string ErrorLine() const { return engine.View().ErrorText; }

  static inline int counter = 0;
  VirtualClock clock;
  SimulatedRadio radio;
  // line and tap are declared before session so that their nullptr initialisers run first;
  // MakeLine, called while session is built, then sets them.
  SimulatedLine* line = nullptr;
  LineTap* tap = nullptr;
  FakeHost host;
  UpdateSession session;
  RadioLink& link;
  ImageCatalogue& catalogue;
  UpdateEngine& engine;
  std::filesystem::path folder;
  std::vector<UpdateState> states;
  int ticks = 0;
};

}  // namespace p25::testing
