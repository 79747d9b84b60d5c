// The serial line decoder: frames, pauses, broken frames, the bit rate and
// the text export, on lines written sample by sample in the test, and the
// synthesiser's K-line read back byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tests/support/clirun.h"
#include "tests/support/shownrecording.h"
#include "tests/support/synthrecording.h"
#include "tools/uartdecode.h"

namespace {

// Raw codes run opposite to the voltage: the idle (high) line reads low.
constexpr uint8_t kIdle = 30;
constexpr uint8_t kLow = 220;
constexpr uint8_t kLevel = 128;

struct Sent {
  uint32_t start;
  uint32_t value;
};

// A line idle from frame 0, carrying 8N1 frames (or `bits` data bits) from
// their start frames on, a bit lasting rate / baud frames.
std::vector<uint8_t> serialLine(size_t frames, const std::vector<Sent>& sent, double rate, double baud, int bits = 8) {
  std::vector<uint8_t> samples(frames, kIdle);
  const double bitFrames = rate / baud;
  for (const Sent& s : sent)
    for (int bit = 0; bit < bits + 2; ++bit) {
      const bool high = bit == 0 ? false : bit == bits + 1 ? true : ((s.value >> (bit - 1)) & 1) != 0;
      const size_t from = s.start + size_t(std::floor(bit * bitFrames));
      const size_t to = std::min(frames, s.start + size_t(std::floor((bit + 1) * bitFrames)));
      for (size_t f = from; f < to; ++f) samples[f] = high ? kIdle : kLow;
    }
  return samples;
}

UartLine decode(OscModel& view, int channel, uint32_t from, uint32_t to, int32_t baud, int bits = 8) {
  UartSettings settings;
  settings.freq = view.freq();
  settings.baud = baud;
  settings.bits = bits;
  return decodeLine(view, channel, kLevel, from, to, settings);
}

std::vector<uint32_t> values(const UartLine& line) {
  std::vector<uint32_t> out;
  for (const UartFrame& f : line.frames) out.push_back(f.value);
  return out;
}

}  // namespace

TEST(UartDecode, ByteAt9600BaudAnd100kSamplesPerSecond) {
  ShownRecording rec({serialLine(400, {{50, 0x55}}, 100000, 9600)}, 100000, 1000);
  EXPECT_EQ(uartBitSamples(100000, 9600), 10);
  const UartLine line = decode(rec.view, 0, 0, 399, 9600);
  ASSERT_EQ(line.frames.size(), 1u);
  EXPECT_EQ(line.frames[0].bits, "01010101");  // the first bit received rightmost
  EXPECT_EQ(uartHexText(line.frames[0].value), "55");
  EXPECT_EQ(line.frames[0].start, 50u);
  EXPECT_EQ(line.frames[0].end, 50u + 10 * 9);
  EXPECT_FALSE(line.brokenAt);
}

// Bytes back to back and with gaps, every shape of run: the decoded values
// must be the sent ones, whatever the block boundaries.
TEST(UartDecode, RandomBytesComeBackExactly) {
  std::mt19937 random(7);
  for (const double baud : {9600.0, 10400.0, 19200.0}) {
    std::vector<Sent> sent;
    uint32_t at = 20;
    for (int i = 0; i < 300; ++i) {
      const uint32_t value = random() % 256;
      sent.push_back({at, value});
      at += uint32_t(std::ceil(10 * 100000 / baud)) + (i % 3 == 0 ? 0 : random() % 300);
    }
    sent.push_back({at, 0x00});
    sent.push_back({at + 200, 0xFF});  // the last frame ends in ones, idle to the end
    ShownRecording rec({serialLine(at + 400, sent, 100000, baud)}, 100000, 777);
    const UartLine line = decode(rec.view, 0, 0, at + 399, int32_t(baud));
    std::vector<uint32_t> expected;
    for (const Sent& s : sent) expected.push_back(s.value);
    EXPECT_EQ(values(line), expected) << baud;
    EXPECT_FALSE(line.brokenAt);
  }
}

// A frame whose last bits are 1 has no crossing after it when the line stays
// idle to the end of the span; it is closed by the span's end, not lost.
TEST(UartDecode, LastFrameEndingInOnesIsClosedAtTheSpanEnd) {
  for (const uint32_t last : {0xFFu, 0x80u, 0xF0u, 0x01u}) {
    ShownRecording rec({serialLine(500, {{20, 0x12}, {200, last}}, 100000, 9600)}, 100000, 1000);
    EXPECT_EQ(values(decode(rec.view, 0, 0, 499, 9600)), (std::vector<uint32_t>{0x12, last})) << last;
  }
  // Cut inside the last frame's data bits: that frame is incomplete and dropped.
  ShownRecording rec({serialLine(500, {{20, 0x12}, {200, 0xFF}}, 100000, 9600)}, 100000, 1000);
  EXPECT_EQ(values(decode(rec.view, 0, 0, 250, 9600)), (std::vector<uint32_t>{0x12}));
}

TEST(UartDecode, SevenBitFramesAndOtherWidths) {
  ShownRecording rec({serialLine(600, {{20, 0x41}, {200, 0x7F}, {380, 0x00}}, 100000, 9600, 7)}, 100000, 1000);
  const UartLine line = decode(rec.view, 0, 0, 599, 9600, 7);
  EXPECT_EQ(values(line), (std::vector<uint32_t>{0x41, 0x7F, 0x00}));
  EXPECT_EQ(line.frames[0].bits, "1000001");
}

// A low run longer than a frame (a break, the K-line's wake-up) is a broken
// frame: decoding stops at its end, the frames before it stay.
TEST(UartDecode, ALongLowRunBreaksTheFrame) {
  std::vector<uint8_t> samples = serialLine(5000, {{20, 0x33}}, 100000, 9600);
  std::fill(samples.begin() + 1000, samples.begin() + 3500, kLow);
  const std::vector<uint8_t> after = serialLine(1000, {{100, 0x44}}, 100000, 9600);
  std::copy(after.begin(), after.end(), samples.begin() + 4000);
  ShownRecording rec({samples}, 100000, 1000);
  const UartLine line = decode(rec.view, 0, 0, 4999, 9600);
  EXPECT_EQ(values(line), (std::vector<uint32_t>{0x33}));
  ASSERT_TRUE(line.brokenAt);
  EXPECT_EQ(*line.brokenAt, 3500u);
  EXPECT_EQ(uartBrokenText(*line.brokenAt, 100000), "Error 2 0.035 sec");
  // Started after the break, the next byte decodes.
  EXPECT_EQ(values(decode(rec.view, 0, 3600, 4999, 9600)), (std::vector<uint32_t>{0x44}));
}

TEST(UartDecode, AGlitchShorterThanHalfABitIsNoStartBit) {
  std::vector<uint8_t> samples = serialLine(600, {{300, 0x5A}}, 100000, 9600);
  samples[100] = samples[101] = samples[102] = kLow;
  ShownRecording rec({samples}, 100000, 1000);
  EXPECT_EQ(values(decode(rec.view, 0, 0, 599, 9600)), (std::vector<uint32_t>{0x5A}));
}

TEST(UartDecode, BaudOfTheShortestRun) {
  // 0x55 alternates every bit: the shortest run is one bit, 10 frames at
  // 9600 baud (10.4 frames), 100000 div 10 = 10000.
  ShownRecording rec({serialLine(400, {{50, 0x55}}, 100000, 9600)}, 100000, 1000);
  EXPECT_EQ(measureBaud(rec.view, 0, kLevel, 0, 399), 10000);
  ShownRecording flat({std::vector<uint8_t>(400, kIdle)}, 100000, 1000);
  EXPECT_FALSE(measureBaud(flat.view, 0, kLevel, 0, 399));
  EXPECT_EQ(baudOfShortestRun({10, 30, 35, 60}, 100000), 20000);
}

TEST(uartRows, PausesOfMoreThanTwoBitsBetweenFramesOfBothLines) {
  UartSettings s;
  s.freq = 100000;
  s.baud = 9600;  // b = 10, a frame 90 frames long
  UartLine txd, rxd;
  txd.frames = {{"", 0x01, 0, 90}, {"", 0x02, 110, 200}, {"", 0x03, 790, 880}};
  rxd.frames = {{"", 0x81, 400, 490}};
  const std::vector<UartRow> rows = uartRows(txd, rxd, s, true);
  // 0..90, 110 (a gap of 20 = two bits: no pause), 400 after 200 (2 ms),
  // 790 after 490 (3 ms).
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0].frame.value, 0x01u);
  EXPECT_EQ(rows[1].frame.value, 0x02u);
  EXPECT_EQ(rows[2].kind, UartRow::Pause);
  EXPECT_DOUBLE_EQ(rows[2].pauseMs, 2.0);
  EXPECT_EQ(rows[3].line, 1);
  EXPECT_EQ(rows[3].frame.value, 0x81u);
  EXPECT_DOUBLE_EQ(rows[4].pauseMs, 3.0);
  EXPECT_EQ(rows[5].frame.value, 0x03u);
  EXPECT_EQ(uartRows(txd, rxd, s, false).size(), 4u);
}

TEST(UartDecode, FiveMillisecondSilenceIsAPauseRowAndExportsOnItsOwnLine) {
  // The pause runs from the end of the first frame (start + 10 x 9) to the
  // next start: 500 frames at 100000 per second.
  ShownRecording rec({serialLine(1200, {{20, 0x55}, {20 + 90 + 500, 0x66}}, 100000, 9600)}, 100000, 1000);
  UartSettings s{100000, 9600, 8};
  const UartLine line = decodeLine(rec.view, 0, kLevel, 0, 1199, s);
  const std::vector<UartRow> rows = uartRows(line, {}, s, true);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].kind, UartRow::Pause);
  EXPECT_EQ(uartPauseText(rows[1].pauseMs), "5.000");
  EXPECT_EQ(uartExportText(rows, 2, 8, true), "55 \r\n5.000 ms\r\n66 \r\n");
  EXPECT_EQ(uartExportText(rows, 2, 8, false), "55 \r\n\r\n66 \r\n");
  EXPECT_EQ(uartExportText(rows, 6, 8, true), "55 66 \r\n");  // shorter than the threshold
}

TEST(UartExport, BytesPerLine) {
  std::vector<UartRow> rows(20);
  for (uint32_t i = 0; i < 20; ++i) rows[i].frame.value = i;
  EXPECT_EQ(uartExportText(rows, 2, 8, true),
            "00 01 02 03 04 05 06 07 \r\n08 09 0A 0B 0C 0D 0E 0F \r\n10 11 12 13 \r\n");
}

// The synthesiser's K-line: every byte it sent after the wake-up decodes
// back, at the line's own bit rate, in order and in time.
TEST(UartDecode, SynthesisedKLineBytesDecodeBack) {
  SynthesisedRecording rec("sensors", 3.0);
  const sim::Truth& truth = rec.truth;
  OscModel& view = rec.view;
  const int channel = view.positionOfId(4);
  ASSERT_GE(channel, 0);
  ASSERT_EQ(truth.wakeups.size(), 1u);
  const uint32_t from = uint32_t(truth.wakeups[0].endFrame + 100);
  std::vector<uint32_t> expected;
  for (const sim::SerialTruth& s : truth.serial)
    if (s.byte.startFrame > int64_t(from)) expected.push_back(s.byte.value);
  ASSERT_GT(expected.size(), 50u);
  // The line sits between 0 V and the battery: level mid-way.
  const UartLine line = decodeLine(view, channel, 128, from, view.filelen - 1,
                                   UartSettings{view.freq(), int32_t(sim::kKLineBaud), 8});
  EXPECT_FALSE(line.brokenAt);
  EXPECT_EQ(values(line), expected);
  size_t k = 0;
  for (const sim::SerialTruth& s : truth.serial) {
    if (s.byte.startFrame <= int64_t(from) || k >= line.frames.size()) continue;
    EXPECT_NEAR(double(line.frames[k++].start), double(s.byte.startFrame), 1) << k;
  }
}

// korvid-cli uart prints the grid's rows as the window fills them.
TEST(UartCli, PrintsTheRowsTheBitRateAndTheBrokenFrame) {
  TempDir dir;
  std::vector<uint8_t> samples = serialLine(3000, {{50, 0x55}, {50 + 90 + 500, 0xC1}}, 100000, 9600);
  std::fill(samples.begin() + 1500, samples.begin() + 2500, kLow);
  const std::string path = dir.file("u.osd");
  writeRecording(path, {std::vector<uint8_t>(3000, 0), samples}, 100000, 1000);

  CliRun run = runCli(dir, "uart " + path + " --channel 2 --level 128 --pauses");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "baud 10000\n"  // 0x55: one bit is the shortest run, 10 frames
            "F 01010101 55 50 140\n"
            "P 5.000\n"
            "F 11000001 C1 640 730\n"
            "Error 2 0.025 sec\n");
  run = runCli(dir, "uart " + path + " --channel 2 --level 128 --baud 9600 --to 1000");
  EXPECT_EQ(run.out, "F 01010101 55 50 140\nF 11000001 C1 640 730\n");
  run = runCli(dir, "uart " + path + " --channel 2 --level 128 --baud 9600 --bits 4 --from 600 --to 1000");
  // 0xC1 read as 4-bit frames: after its first data bit five low bits
  // follow, more than the frame holds; the low run ends at 640 + 7 bits.
  EXPECT_EQ(run.out, "Error 2 0.007 sec\n");

  const struct {
    std::string args;
    std::string err;
  } errors[] = {
      {"uart " + path + " --channel 3 --level 128", "no channel 3"},
      {"uart " + path + " --channel 2 --level 300", "--level must be"},
      {"uart " + path + " --channel 2 --level 128 --baud 0", "--baud must be"},
      {"uart " + path + " --channel 2 --level 128 --baud 300000", "shorter than a sample"},
      {"uart " + path + " --channel 2 --level 128 --from 10 --to 5", "--from and --to"},
      {"uart " + path + " --channel 1 --level 128", "does not cross the level"},
      {"uart " + path + " --level 128", "usage"},
  };
  for (const auto& e : errors) {
    run = runCli(dir, e.args);
    EXPECT_EQ(run.exitCode, 1) << e.args;
    EXPECT_NE(run.err.find(e.err), std::string::npos) << e.args << ": " << run.err;
  }
}
