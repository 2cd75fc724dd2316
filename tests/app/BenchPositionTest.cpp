// A bench position on virtual time: it finds a radio without changing it, updates it once however long
// it stays, and arms again only once it has left.
#include <gtest/gtest.h>

#include "app/BenchPosition.h"
#include "engine/EngineRig.h"

namespace p25::testing {
namespace {

struct ProbeCase {
  SimulatedRadio::Mode mode;
  uint32_t rate;
  bool answers;
};

TEST(BenchProbe, FindsARadioInAnyStateAndLeavesItAsItWas) {
  for (const ProbeCase& c : {ProbeCase{SimulatedRadio::Mode::Console, 19200, true},
                             ProbeCase{SimulatedRadio::Mode::Console, 9600, true},
                             ProbeCase{SimulatedRadio::Mode::BootLoader, 9600, true}}) {
    SimulatedRadio::Options options = RadioOptions();
    options.startMode = c.mode;
    options.startRate = c.rate;
    EngineRig rig(options);
    EXPECT_EQ(rig.link.Answers("\\\\.\\COM1"), c.answers) << static_cast<int>(c.mode) << " " << c.rate;
    EXPECT_EQ(rig.radio.CurrentMode(), c.mode);
    EXPECT_EQ(rig.radio.Rate(), c.rate);
    rig.radio.SwitchOff();
    EXPECT_FALSE(rig.link.Answers("\\\\.\\COM1"));
  }
}

TEST(BenchPosition, UpdatesARadioOnceWhileItStaysAndArmsAgainOnceItHasLeft) {
  SmallFirmware firmware;
  EngineRig rig(RadioOptions(), &firmware);
  std::vector<BenchPhase> shown;
  int updates = 0;
  uint64_t doneAt = 0, offAt = 0, leftAt = 0;
  const auto now = [&] { return rig.clock.ElapsedMs(); };
  BenchPosition position(
      {[&] { return now() >= 5000; },  // the adapter is plugged in after 5 s
       [&] { return rig.link.Answers("\\\\.\\COM1"); },
       [&] {
         ++updates;
         EXPECT_TRUE(rig.RunUpdate());
         doneAt = now();
         return BenchRadio{rig.session.Outcome(), rig.session.Esn(), rig.session.SerialNumber(), "", ""};
       },
       [&](uint32_t ms) {
         rig.clock.SleepMs(ms);
         // Left on its cable for a minute after its update, then switched off.
         if (doneAt != 0 && offAt == 0 && now() > doneAt + 60'000) {
           rig.radio.SwitchOff();
           offAt = now();
         }
         return leftAt == 0 || now() < leftAt + 20'000;
       },
       [&](BenchPhase phase, const BenchRadio& radio) {
         shown.push_back(phase);
         if (phase == BenchPhase::Updated) {
           EXPECT_EQ(radio.esn, rig.radio.Esn());
         }
       }},
      rig.clock);
  ASSERT_TRUE(position.Round());
  leftAt = now();
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(shown, (std::vector{BenchPhase::NoDevice, BenchPhase::Waiting, BenchPhase::Updating, BenchPhase::Updated}));
  EXPECT_GT(offAt, 0u);
  EXPECT_LE(leftAt - offAt, 12'000u);  // the silence, and the probes that measure it
  // Armed again, it waits for the next radio until the bench ends.
  EXPECT_FALSE(position.Round());
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(position.Phase(), BenchPhase::Waiting);
}

}  // namespace
}  // namespace p25::testing
