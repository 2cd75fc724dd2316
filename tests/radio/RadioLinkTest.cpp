/*
 * Each test drives RadioLink through a ScriptedDevice on a VirtualClock. A peer callback on the
 * device answers what the link writes, and the recorded writes, reads, baud rates and virtual
 * times are compared with what each command must put on the line. The status comes back through
 * LastError as text, code, system code and activity. The Session fixture hands its device to the
 * link but keeps a raw pointer to it, so a test can script faults and inspect records. Commands
 * need the port opened first by OpenComms or Connect.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "radio/RadioLink.h"
#include "support/Wire.h"

namespace p25::test {
namespace {

using Op = ScriptedDevice::Op;

// The members are built in declaration order: clock first, then the device that uses it, then the
// link that takes the device. They are destroyed in reverse, so the clock outlives both.
class Session : public ::testing::Test {
protected:
  // The outputs start at 99 so that a LastError that leaves them unwritten fails the check. The
  // activity is compared only when one is given, and the system code defaults to 0.
  void ExpectStatus(const char* text, uint32_t code, uint32_t system = 0, const char* activity = nullptr) {
    // 99 is never a code any of these tests expect.
    uint32_t c = 99, s = 99;
    std::string a;
    EXPECT_EQ(link.LastError(&c, &s, &a), text);
    EXPECT_EQ(c, code);
    EXPECT_EQ(s, system);
    if (activity != nullptr) {
      EXPECT_EQ(a, activity);
    }
  }
  // A console that answers every second carriage return at 9600 baud; the write after the first
  // `failAfter` ones fails.
  void Console(const Bytes& answer, size_t failAfter = SIZE_MAX) {
    // The counter lives in the mutable lambda, so it carries over between writes but restarts
    // whenever Console is called again.
    radio->SetPeer([answer, failAfter, returns = 0](const Bytes& written, ScriptedDevice& device) mutable {
      std::vector<ScriptedDevice::Reply> out;
      // Only single carriage returns written at 9600 are counted. For example, the probe's four
      // returns produce answers after the second and the fourth, and returns sent at 19200 get no
      // answer.
      if (device.BaudRate() == 9600 && written == Bytes{0x0D} && ++returns % 2 == 0)
        out.push_back({answer, 20});
      // Writes() already holds the current write when the peer runs, so a failAfter of 0 never
      // matches here. The console-write test arms that first failure itself.
      if (device.Writes().size() == failAfter) device.FailNext(Op::Write, 1, 5);
      return out;
    });
  }

  VirtualClock clock;
  // The pointer stays valid only while the link owns the device, which is the fixture's whole
  // lifetime.
  ScriptedDevice* radio = new ScriptedDevice(clock);  // owned by the link
  RadioLink link{std::unique_ptr<SerialDevice>(radio), clock};
  // The escapes yield the text \\.\COM1.
  const std::string com1 = "\\\\.\\COM1";
};

TEST_F(Session, EveryCommandSendsItsRequestAndHandsBackWhatTheRadioSaid) {
  const Bytes code = {0xAA, 0xBB, 0xCC};
  Bytes signature;
  for (uint8_t i = 0; i < 20; ++i) signature.push_back(i);
  uint32_t serial = 0, features = 0;
  std::string esn;
  // Each case pairs a command with its request body before Wire framing, the reply body the peer
  // sends back, and the activity the link must report. Address and count fields are big-endian
  // after a length byte. ChangeBaudRate(19200) sends length 04 and then 00 00 4B 00, since 19200
  // is 0x4B00. DownloadBootCode sends length 08: four address bytes, one count byte and three data
  // bytes.
  const struct {
    std::function<bool(RadioLink&)> run;
    // No reply: a Notice, which returns on the acknowledgement without waiting or pausing.
    const char *request, *reply, *activity;
  } cases[] = {
      {[](RadioLink& l) { return l.ChangeBaudRate(19200); }, "1A 11 04 00 00 4B 00", "1A 12 00",
       "Instructing radio to change baud rate"},
      {[](RadioLink& l) { return l.EnterBootMode(); }, "14 14 00", "",
       "Instructing radio to enter boot mode"},
      {[&](RadioLink& l) { return l.DownloadBootCode(0x00012345, 3, code.data()); },
       "15 11 08 00 01 23 45 03 AA BB CC", "15 12 00", "Downloading boot code"},
      {[](RadioLink& l) { return l.ExecuteBootCode(0x00010000); }, "16 14 04 00 01 00 00", "",
       "Instructing radio to execute boot code"},
      {[](RadioLink& l) { return l.EraseFlash(0x00020000, 0x00010000); },
       "17 11 08 00 02 00 00 00 01 00 00", "17 12 00", "Erasing radio flash memory"},
      {[&](RadioLink& l) { return l.WriteFlash(0xFF020000, 2, code.data()); },
       "18 11 07 FF 02 00 00 02 AA BB", "18 12 00", "Writing data to flash memory"},
      {[](RadioLink& l) { return l.Reboot(); }, "19 14 00", "", "Rebooting radio"},
      {[](RadioLink& l) { return l.ConfirmedReboot(); }, "34 11 00", "34 12 00", "Rebooting radio"},
      {[&](RadioLink& l) { return l.ReadSerialNumber(serial); }, "1D 15 00", "1D 16 04 01 02 03 11",
       "Reading serial number in radio"},
      {[](RadioLink& l) { return l.SetSerialNumber(17); }, "1D 11 04 00 00 00 11", "1D 12 00",
       "Setting serial number in radio"},
      {[&](RadioLink& l) { return l.ReadEsn(esn); }, "11 15 01 04",
       "11 16 0D 04 00 00 00 00 00 00 12 34 00 00 AB CD", "Reading ESN in radio"},
      {[&](RadioLink& l) { return l.ReadHwFeatures(features); }, "11 15 01 05", "11 16 04 80 00 00 01",
       "Reading HW Features in radio"},
      {[&](RadioLink& l) { return l.SendSignature(20, signature.data()); },
       "35 11 14 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13", "35 12 00",
       "Sending signature to radio"},
  };
  // All the commands run on one open link. Records are cleared per case so each case sees only its
  // own writes.
  ASSERT_TRUE(link.OpenComms(com1, 38400));
  for (const auto& c : cases) {
    radio->ClearRecords();
    // The peer is replaced for every case, so each command hears only its own reply.
    radio->SetPeer(Radio(Hex(c.reply)));
    EXPECT_TRUE(c.run(link)) << c.activity << ": " << link.LastError();
    // A successful command leaves the error empty, the code 0 and the activity set to its own
    // text.
    ExpectStatus("", 0, 0, c.activity);
    const auto& writes = radio->Writes();
    // A command with a reply writes its request and then an acknowledgement of the radio's frame.
    // A notice writes only the request.
    ASSERT_EQ(writes.size(), *c.reply ? 2u : 1u) << c.activity;
    // The bytes are compared as hex text so that a mismatch prints readably.
    EXPECT_EQ(ToHex(writes[0].bytes), ToHex(Wire(Hex(c.request))));
    // For a notice, back() is the request itself, so this comparison holds for every notice case.
    EXPECT_EQ(writes.back().bytes, *c.reply ? kAck : writes[0].bytes);
  }
  // The reply 01 02 03 11 is read big-endian, giving 0x01020311.
  EXPECT_EQ(serial, 0x01020311u);
  // The 13 bytes after length 0D are an 04 echo, six zeros, 00 00 12 34 and 00 00 AB CD. The ESN
  // text joins the 1234 and ABCD words.
  EXPECT_EQ(esn, "1234ABCD");
  EXPECT_EQ(features, 0x80000001u);
}

// Failures must leave the outputs as they were, with two exceptions: ReadHwFeatures zeroes its
// output, and a refused ConfirmedReboot sets no error.
TEST_F(Session, RefusedOrUnansweredCommandsLeaveOutputsAsTheyPromise) {
  ASSERT_TRUE(link.OpenComms(com1, 9600));
  uint32_t serial = 99, features = 7;
  std::string esn = "kept";
  radio->SetPeer(Radio(Hex("1D 17 00")));
  EXPECT_FALSE(link.ReadSerialNumber(serial));
  // A 17 reply type is a negative confirmation, reported as code 5 with system code 0.
  ExpectStatus("Negative confirmation received from radio", 5);
  radio->SetPeer(Radio(Hex("11 16 04 00 00 00 01")));  // too short to hold an ESN
  EXPECT_FALSE(link.ReadEsn(esn));
  // Both outputs keep their old values after the refusal and after the short reply.
  EXPECT_EQ(serial, 99u);
  EXPECT_EQ(esn, "kept");
  radio->SetPeer(Radio(Hex("34 13 00")));
  EXPECT_FALSE(link.ConfirmedReboot());
  // ConfirmedReboot returns false on the 13 reply, yet the status stays empty with code 0.
  ExpectStatus("", 0);

  // With no peer, nothing answers. Every receive times out on the virtual clock.
  radio->SetPeer(nullptr);
  radio->ClearRecords();
  EXPECT_FALSE(link.ReadHwFeatures(features));
  // Unlike the serial number and ESN reads, this read clears its output to 0 on failure.
  EXPECT_EQ(features, 0u);
  ExpectStatus("Failed to receive frame from radio", 3);
  // Three writes reach the device before the receive failure, code 3, is reported.
  EXPECT_EQ(radio->Writes().size(), 3u);

  radio->ClearRecords();
  const Bytes data(256, 0);
  // The information field holds at most 255 bytes. WriteFlash and DownloadBootCode add four
  // address bytes and one count byte, so 251 data bytes make 256. The first call fails, so || also
  // runs the second.
  EXPECT_FALSE(link.WriteFlash(0, 251, data.data()) || link.DownloadBootCode(0, 251, data.data()));
  ExpectStatus("Too much data for message", 6);
  EXPECT_FALSE(link.SendSignature(256, data.data()));
  ExpectStatus("Too much data for message", 6);
  // An oversized request is refused before anything is written.
  EXPECT_TRUE(radio->Writes().empty());
  // 255 bytes fill the information field exactly.
  radio->SetPeer(Radio(Hex("35 12 00")));
  EXPECT_TRUE(link.SendSignature(255, data.data()));
  ASSERT_EQ(radio->Writes().size(), 2u);
  // The header is type 35, then 11, then length FF. The body is those 3 bytes plus 255 signature
  // bytes, which makes 258.
  EXPECT_EQ(ToHex(*Message(radio->Writes()[0].bytes)).substr(0, 9), "35 11 FF ");
  EXPECT_EQ(Message(radio->Writes()[0].bytes)->size(), 258u);
}

// Connect opens at 19200, wakes the console, sends the rate command and then reopens at 9600.
// There it probes with two pairs of carriage returns. Only the exact answer 0D 0A 3E 20 leaves the
// status empty.
TEST_F(Session, ConnectTalksToTheConsoleAt19200ThenProbesAt9600) {
  Console(Hex("0D 0A 3E 20"));
  EXPECT_TRUE(link.Connect(com1));
  ExpectStatus("", 0);
  EXPECT_TRUE(link.IsOpen());
  EXPECT_EQ(radio->BaudRate(), 9600u);

  Bytes at19200, at9600;
  std::vector<uint64_t> times;
  for (const auto& w : radio->Writes()) {
    ASSERT_EQ(w.bytes.size(), 1u);  // the console is written one byte per write
    (w.baudRate == 19200 ? at19200 : at9600).push_back(w.bytes[0]);
    times.push_back(w.AtMs());
  }
  // All console bytes before the reopen go out at 19200, and the four probe returns go out at
  // 9600.
  EXPECT_EQ(ToHex(at19200), "0D 0D 2F 62 61 75 64 20 39 36 30 30 0D 0D 0D 0D");
  EXPECT_EQ(ToHex(at9600), "0D 0D 0D 0D");
  // The two wake-up returns go at 0 ms. After a 500 ms pause, the twelve rate-command bytes go 1
  // ms apart from 501 to 512. The two returns that follow also go at 512. The first probe pair
  // goes at 1512 and the second pair 100 ms later, at 1612.
  const std::vector<uint64_t> expected = {0,   0,   501, 502, 503, 504, 505,  506,  507,  508,
                                          509, 510, 511, 512, 512, 512, 1512, 1512, 1612, 1612};
  EXPECT_EQ(times, expected);
  // The answer to the first pair was dropped at 1612 ms; the second is read 500 ms after it was asked for.
  const auto& last = radio->Reads().back();
  EXPECT_EQ(last.atMicros / 1000, 2112u);
  // The final read asks for 20 bytes and gets the four-byte console answer.
  EXPECT_EQ(last.asked, 20u);
  EXPECT_EQ(last.got, 4u);
}

// The probe's answer only sets the status. Connect returns true as long as the ports open.
TEST_F(Session, ConnectSucceedsOnTheReopenWhateverTheProbeHeard) {
  // No answer, a truncated answer and a reordered answer all count as no console.
  for (const char* answer : {"", "0D 0A 3E", "0A 0D 3E 20"}) {
    Console(Hex(answer));
    EXPECT_TRUE(link.Connect(com1));
    ExpectStatus("Failed to Comm with Radio", 2);
  }
  // When the first open fails, Connect stops and returns false. It reports code 11 with the
  // device's error 2 as the system code.
  radio->FailNext(Op::Open, 1, 2);
  EXPECT_FALSE(link.Connect(com1));
  ExpectStatus("Failed to open communications port", 11, 2);

  // When the 9600 reopen fails the probe still runs, and the errors of its reads and writes on the
  // closed port replace the open error; the last is the read after the first pair of carriage returns.
  radio->ClearRecords();
  radio->SetPeer([](const Bytes&, ScriptedDevice& device) {
    // The sixteenth write is the last byte sent at 19200, so the open armed here is the reopen at
    // 9600.
    if (device.Writes().size() == 16) device.FailNext(Op::Open, 1, 2);
    return std::vector<ScriptedDevice::Reply>{};
  });
  EXPECT_FALSE(link.Connect(com1));
  EXPECT_FALSE(link.IsOpen());
  // The reads and writes on the unopened port replace the open error. The system code is the
  // device's bad-handle value.
  ExpectStatus("Failed to read from serial port", 3, ScriptedDevice::kBadHandle);
}

// A failed write ends only the current console step, and Connect still returns true. An error from
// a 19200 step is cleared by the later steps, but a failed probe write stays as the last error.
TEST_F(Session, AFailedConsoleWriteSkipsTheRestOfItsStepButConnectGoesOn) {
  const struct {
    size_t failAfter;
    const char *at19200, *at9600, *text;
  } cases[] = {
      // The wake-up fails: no rate command.
      {0, "", "0D 0D 0D 0D", ""},
      {5, "0D 0D 2F 62 61", "0D 0D 0D 0D", ""},
      // The probe's first pair fails: no second pair, and the write's error is what stays.
      {16, "0D 0D 2F 62 61 75 64 20 39 36 30 30 0D 0D 0D 0D", "", "Failed to write to serial port"},
      {17, "0D 0D 2F 62 61 75 64 20 39 36 30 30 0D 0D 0D 0D", "0D", "Failed to write to serial port"},
  };
  // A failed write is not recorded, so the rows list only the bytes that went through.
  for (const auto& c : cases) {
    radio->ClearRecords();
    Console(Hex("0D 0A 3E 20"), c.failAfter);
    // Write counting starts at the write itself, so the peer cannot arm the very first write. The
    // test arms it here.
    if (c.failAfter == 0) radio->FailNext(Op::Write, 1, 5);
    EXPECT_TRUE(link.Connect(com1));
    EXPECT_EQ(link.LastError(), c.text) << c.failAfter;
    Bytes at19200, at9600;
    // Each console write carries exactly one byte, so bytes[0] is the whole write.
    for (const auto& w : radio->Writes()) (w.baudRate == 19200 ? at19200 : at9600).push_back(w.bytes[0]);
    EXPECT_EQ(ToHex(at19200), c.at19200) << c.failAfter;
    EXPECT_EQ(ToHex(at9600), c.at9600) << c.failAfter;
  }
}

// Each call reads at most one byte, and the result turns true only on the call whose byte
// completes O then K. The loop makes one more call than there are bytes, and that last call finds
// nothing, so it is always F. In OKOK, the O after the first match gives F.
TEST_F(Session, PollForOkTakesOneByteACallAndWatchesTheLastTwo) {
  const std::pair<const char*, const char*> cases[] = {
      {"xxOK", "FFFTF"}, {"OOK", "FFTF"}, {"OKOK", "FTFTF"}, {"K.OK", "FFFTF"}};
  for (auto [bytes, results] : cases) {
    // Each row uses its own clock and link, so no queued bytes carry over between rows.
    VirtualClock ownClock;
    auto* device = new ScriptedDevice(ownClock);
    RadioLink fresh(std::unique_ptr<SerialDevice>(device), ownClock);
    ASSERT_TRUE(fresh.OpenComms(com1, 9600));
    // All the bytes are queued before the first poll.
    device->Deliver(Bytes(bytes, bytes + std::string(bytes).size()));
    std::string got;
    for (size_t i = 0; i <= std::string(bytes).size(); ++i) got += fresh.PollForOk() ? 'T' : 'F';
    EXPECT_EQ(got, results) << bytes;
  }
  // It neither sets the activity nor clears the error; only a failed read reports.
  ASSERT_TRUE(link.OpenComms(com1, 9600));
  // An error set by hand shows what PollForOk leaves alone. The code 4 and the activity from
  // OpenComms both survive a poll that finds no OK.
  link.Status().ReportError(4, "Failed to receive frame");
  EXPECT_FALSE(link.PollForOk());
  ExpectStatus("Failed to receive frame", 4, 0, "Opening communications with radio");
  radio->FailNext(Op::Read, 1, 5);
  EXPECT_FALSE(link.PollForOk());
  // A failed read replaces the old error with code 3 and carries the device's 5 as the system
  // code.
  ExpectStatus("Failed to read from serial port", 3, 5);
}

TEST_F(Session, OpenCommsOnAnOpenLinkClosesFirstAndCloseCommsOnAClosedLinkFails) {
  EXPECT_TRUE(link.OpenComms(com1, 9600));
  EXPECT_TRUE(link.OpenComms(com1, 38400));
  // There are two opens and the one close made by the second OpenComms.
  EXPECT_EQ(radio->Opens() + radio->Closes(), 3);
  // The reopen leaves the activity of its internal close, not that of the open.
  ExpectStatus("", 0, 0, "Closing communications with radio");
  EXPECT_TRUE(link.CloseComms());
  EXPECT_FALSE(radio->IsOpen());
  link.Status().ReportError(2, "Failed to Comm with Radio");
  // Closing a closed link returns false but still resets the status and sets the closing activity.
  EXPECT_FALSE(link.CloseComms());
  ExpectStatus("", 0, 0, "Closing communications with radio");

  radio->FailNext(Op::SetState, 1, 22);
  // A rate the device will not set fails the open, and the link is left closed.
  EXPECT_FALSE(link.OpenComms(com1, 12345) || link.IsOpen());
  ExpectStatus("Failed to configure communications port", 12, 22, "Opening communications with radio");
}

}  // namespace
}  // namespace p25::test
