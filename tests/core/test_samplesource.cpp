// The sample source: replay of plain and compressed recordings, the scan
// table, conversion of instrument blocks, and the instrument routines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "acquisition/device.h"
#include "acquisition/samplesource.h"
#include "recording/compressedwriter.h"
#include "recording/samplestore.h"
#include "tests/support/recbytes.h"
#include "tests/support/tempdir.h"

namespace {

// `header` bytes that are not samples, then the sample area.
std::string rawFile(const TempDir& dir, size_t header, const std::vector<uint8_t>& samples) {
  RecBytes b;
  // Header bytes of 0xEE come before the samples, so a replay that starts at the wrong offset
  // would deliver 0xEE.
  b.fill(header, 0xEE).raw(samples);
  writeBytes(dir.file("raw.bin"), b.bytes);
  return dir.file("raw.bin");
}

std::vector<uint8_t> counting(size_t n) {
  std::vector<uint8_t> v(n);
  // Wraps at 256: 3, 10, 17, ...
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + 3);
  return v;
}

// A compressed recording (version 251, 100000 frames per block) whose frame
// f holds byte f * 3 + k + (f >> 8) of channel k: no two neighbouring blocks
// look alike, so a misplaced block shows.
std::vector<uint8_t> compressedRecording(const std::string& path, int channels, uint64_t frames) {
  CompressedRecordingWriter::Setup setup;
  for (int k = 1; k <= channels; ++k) {
    ChannelDescriptor d;
    d.id = uint8_t(k);
    d.name = "c";
    d.rangeCode = 1;
    d.maxValue = 1500;
    d.units = "V";
    d.scale = 3;
    setup.channels.push_back(d);
  }
  // The total rate is 10000 per channel times the channel count.
  setup.totalRate = 10000 * channels;
  setup.frameCount = frames;
  std::vector<uint8_t> bytes(size_t(frames) * size_t(channels));
  for (uint64_t f = 0; f < frames; ++f)
    for (int k = 0; k < channels; ++k) bytes[size_t(f) * size_t(channels) + size_t(k)] = uint8_t(f * 3 + k + (f >> 8));
  CompressedRecordingWriter writer(path, setup);
  writer.appendFrames(bytes.data(), bytes.size());
  writer.finish();
  return bytes;
}

// Reads until `want` bytes arrived.
std::vector<uint8_t> readAll(TAT89DriverLoader& source, size_t want, int count, uint8_t scan,
                             std::vector<int>* sizes = nullptr) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> block(static_cast<size_t>(count));
  // Stops early on -1 or 0, so the result can be shorter than `want`. `sizes` records each read's
  // length.
  while (out.size() < want) {
    const int n = source.Read(block.data(), count, scan, 0);
    if (n <= 0) break;
    if (sizes) sizes->push_back(n);
    out.insert(out.end(), block.begin(), block.begin() + n);
  }
  return out;
}

}  // namespace

TEST(SampleSource, BlockSizeIsWholeScans) {
  // The largest whole number of scans that fits in 32768 bytes: 3 gives 10922 scans (32766 bytes),
  // and 7 gives 4681 scans (32767 bytes).
  EXPECT_EQ(BlockSize(1), 32768);
  EXPECT_EQ(BlockSize(3), 32766);
  EXPECT_EQ(BlockSize(7), 32767);
  EXPECT_EQ(BlockSize(8), 32768);
}

// Items 0..6 halve the total rate from 400000. Item 7 divides 400000 by 400000, giving 1. Items
// 8..10 divide by more than 400000 and give 0 in whole numbers. Items 11 and -1 fall back to item
// 0.
TEST(SampleSource, RateSelectorItems) {
  struct Case {
    int item;
    int32_t divisor, total;
  } cases[] = {{0, 1, 400000},   {1, 2, 200000},     {2, 4, 100000},     {3, 8, 50000},
               {4, 16, 25000},   {5, 32, 12500},     {6, 64, 6250},      {7, 400000, 1},
               {8, 4000000, 0},  {9, 12000000, 0},   {10, 24000000, 0},  {11, 1, 400000},
               {-1, 1, 400000}};
  for (const Case& c : cases) {
    EXPECT_EQ(RateDivisor(c.item), c.divisor) << c.item;
    EXPECT_EQ(totalRate(RateDivisor(c.item)), c.total) << c.item;
  }
  // One sample per second shared by two channels: none per channel in whole numbers.
  EXPECT_EQ(totalRate(RateDivisor(7)) / 2, 0);
}

TEST(SampleSource, ChannelOffsetByInput) {
  // Both flags true give 0 and both false give 1 for the same third argument; false then true
  // returns the third argument, here 3.
  EXPECT_EQ(ChannelOffset(true, true, 5), 0);
  EXPECT_EQ(ChannelOffset(false, false, 5), 1);
  EXPECT_EQ(ChannelOffset(false, true, 3), 3);
}

// For inputs 2 and 5 (indexes 1 and 4) the table starts with index 4, the last enabled input, and
// then cycles 1, 4. The mask sets bits 1 and 4, which gives 0x12.
TEST(ScanTable, FirstEntryIsTheLastEnabledInput) {
  struct Case {
    std::vector<int> lines;
    std::vector<int> firstEntries;  // channel index of entries 1, 2, 3, ...
    uint8_t mask;
  } cases[] = {
      {{2, 5}, {4, 1, 4, 1, 4, 1}, 0x12},
      {{3}, {2, 2, 2, 2}, 0x04},
      {{1, 2, 8}, {7, 0, 1, 7, 0, 1, 7}, 0x83},
      {{1, 2, 3, 4, 5, 6, 7, 8}, {7, 0, 1, 2, 3, 4, 5, 6, 7, 0}, 0xFF},
  };
  for (const Case& c : cases) {
    std::array<bool, kInputLines> enabled{};
    std::array<int, kInputLines> ranges{};
    for (int line : c.lines) {
      enabled[size_t(line - 1)] = true;
      // Every range is line % 3; since a channel index is line - 1, the expected range of index c
      // is (c + 1) % 3.
      ranges[size_t(line - 1)] = line % 3;
    }
    const ScanTable table = makeScanTable(enabled, ranges);
    EXPECT_EQ(table.ChannelMask, c.mask);
    EXPECT_EQ(table.EnabledCount, int(c.lines.size()));
    for (size_t i = 0; i < c.firstEntries.size(); ++i) {
      EXPECT_EQ(table.ScanChannel[i], c.firstEntries[i]) << "entry " << i + 1;
      EXPECT_EQ(table.ScanRange[i], (c.firstEntries[i] + 1) % 3) << "entry " << i + 1;
    }
    // The last entry continues the same cycle.
    const size_t n = c.lines.size();
    // Entry j (counted from 1) is input lines[(j - 2) mod n], so the last entry, j =
    // kScanTableEntries, uses (kScanTableEntries - 2) % n.
    EXPECT_EQ(table.ScanChannel[kScanTableEntries - 1], c.lines[(kScanTableEntries - 2) % n] - 1);
  }
  // With no input enabled the count is 0.
  EXPECT_EQ(makeScanTable({}, {}).EnabledCount, 0);
}

TEST(ScanTable, ConvertsEachByteByItsInputAndRange) {
  std::array<bool, kInputLines> enabled{};
  enabled[1] = enabled[4] = true;  // inputs 2 and 5
  std::array<int, kInputLines> ranges{};
  ranges[1] = 3;
  ranges[4] = 6;
  const ScanTable table = makeScanTable(enabled, ranges);
  auto codes = std::make_unique<CodeTableArray>();
  for (int raw = 0; raw < 256; ++raw) {
    (*codes)[3][1][size_t(raw)] = uint8_t(raw / 2);        // input 2
    (*codes)[6][4][size_t(raw)] = uint8_t(255 - raw);      // input 5
  }
  // Leading sample of input 5, then scans (2, 5).
  std::vector<uint8_t> block = {10, 100, 20, 102, 22};
  convertBlock(block.data(), int(block.size()), table, *codes);
  // Input 5 maps 10, 20 and 22 to 245, 235 and 233; input 2 halves 100 and 102 to 50 and 51.
  EXPECT_EQ(block, (std::vector<uint8_t>{245, 50, 235, 51, 233}));
}

// --- Replay of raw bytes ---

TEST(Replay, HundredBytesReadAsWholeScansThenLoop) {
  TempDir dir;
  const std::vector<uint8_t> samples = counting(100);
  TAT89DriverLoader source;
  // The second argument is the offset of the sample area, here the 17 header bytes.
  ASSERT_TRUE(source.Open(rawFile(dir, 17, samples), 17));
  std::vector<uint8_t> block(32768);
  // 100 bytes with a scan of 3 give 33 whole scans, which is 99 bytes.
  EXPECT_EQ(source.Read(block.data(), 32768, 3, 0), 99);  // the partial last scan is dropped
  EXPECT_TRUE(std::equal(samples.begin(), samples.begin() + 99, block.begin()));
  EXPECT_EQ(source.TotalRead(), 99u);
  std::fill(block.begin(), block.end(), 0);
  EXPECT_EQ(source.Read(block.data(), 32768, 3, 0), 99);  // from the start of the sample area again
  EXPECT_EQ(block[0], samples[0]);
  // The second pass restarts from the same sample area, and TotalRead still shows 99 rather than
  // 198.
  EXPECT_EQ(source.TotalRead(), 99u);
  EXPECT_EQ(source.rewinds(), 1);
}

TEST(Replay, ScanBoundaryAtTheEndDropsNothing) {
  TempDir dir;
  const std::vector<uint8_t> samples = counting(99);
  TAT89DriverLoader source;
  ASSERT_TRUE(source.Open(rawFile(dir, 5, samples), 5));
  std::vector<int> sizes;
  const std::vector<uint8_t> got = readAll(source, 99 + 60, 60, 3, &sizes);
  // The 99 bytes are 33 whole scans: 60, then the remaining 39, then 60 again from the start.
  EXPECT_EQ(sizes, (std::vector<int>{60, 39, 60}));
  EXPECT_TRUE(std::equal(samples.begin(), samples.end(), got.begin()));
  EXPECT_EQ(got[99], samples[0]);
}

TEST(Replay, ScanSizeZeroKeepsAPartialScan) {
  TempDir dir;
  TAT89DriverLoader source;
  ASSERT_TRUE(source.Open(rawFile(dir, 0, counting(100)), 0));
  std::vector<uint8_t> block(256);
  // A scan size of 0 trims nothing, so all 100 bytes arrive.
  EXPECT_EQ(source.Read(block.data(), 256, 0, 0), 100);
}

TEST(Replay, FailuresAreMinusOneOrAMessage) {
  TempDir dir;
  TAT89DriverLoader source;
  std::vector<std::string> messages;
  source.onmessage = [&](const std::string& text) { messages.push_back(text); };
  uint8_t byte = 0;
  // Reading before any Open returns -1 without a message.
  EXPECT_EQ(source.Read(&byte, 1, 1, 0), -1);  // not open
  EXPECT_FALSE(source.Open(dir.file("missing.osd"), 0));
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_FALSE(source.Open(dir.path().string(), 0));  // a folder
  EXPECT_EQ(source.Read(&byte, 1, 1, 0), -1);
  EXPECT_FALSE(source.OpenRecording(rawFile(dir, 10, counting(30))));  // not a recording
  // The folder and the file that is no recording add two messages between them.
  EXPECT_EQ(messages.size(), 3u);
}

TEST(Replay, PlainRecordingStartsAtItsSamples) {
  TempDir dir;
  RecBytes b;
  b.u8(242).descriptor(240, 1, "a", 1, 0, 1500, 9, "").descriptor(240, 2, "b", 1, 0, 1500, 9, "");
  // No markers, 100000 frames per block, 50 frames, and a total rate of 20000.
  b.u8(0).i32(100000).i32(50).i32(20000);
  const size_t dataStart = b.bytes.size();
  b.raw(counting(100));
  writeBytes(dir.file("plain.osd"), b.bytes);
  TAT89DriverLoader source;
  ASSERT_TRUE(source.OpenRecording(dir.file("plain.osd")));
  // The start offset is the head's length, so the first byte delivered is the first sample.
  EXPECT_EQ(source.StartOffset(), int32_t(dataStart));
  EXPECT_EQ(readAll(source, 100, 4096, 2), counting(100));
}

// --- Replay of compressed recordings ---

TEST(Replay, CompressedRecordingDeliversDecodedFramesAndLoops) {
  TempDir dir;
  const std::string path = dir.file("packed.osd");
  // With 100000 frames per block, 250000 frames make blocks of 100000, 100000 and 50000.
  const std::vector<uint8_t> frames = compressedRecording(path, 3, 250000);  // three blocks, the last partial
  TAT89DriverLoader source;
  ASSERT_TRUE(source.OpenRecording(path));
  std::vector<int> sizes;
  // 32766 bytes is BlockSize(3), and two passes' worth forces one loop back to the start.
  const std::vector<uint8_t> got = readAll(source, frames.size() * 2, 32766, 3, &sizes);
  ASSERT_EQ(got.size(), frames.size() * 2);
  EXPECT_TRUE(std::equal(frames.begin(), frames.end(), got.begin()));
  EXPECT_TRUE(std::equal(frames.begin(), frames.end(), got.begin() + ptrdiff_t(frames.size())));
  // Every read must be whole 3-byte scans, including across block ends.
  for (int n : sizes) EXPECT_EQ(n % 3, 0);
  // TotalRead counts a single pass, the same as the plain replay above.
  EXPECT_EQ(source.TotalRead(), frames.size());
  EXPECT_EQ(source.rewinds(), 1);
}

TEST(Replay, DamagedBlockIsReportedOnceAndSkipped) {
  TempDir dir;
  const std::string path = dir.file("damaged.osd");
  const std::vector<uint8_t> frames = compressedRecording(path, 2, 300000);
  SampleStore store;
  store.open(path, false);
  const BlockIndexEntry second = store.header().blockIndex[1];
  std::vector<uint8_t> file = readBytes(path);
  // The second block's stored unit is overwritten with 0xFF so that it cannot decode.
  std::memset(file.data() + second.filePosition, 0xFF, size_t(second.unitSize));
  writeBytes(path, file);

  TAT89DriverLoader source;
  std::vector<std::string> messages;
  source.onmessage = [&](const std::string& text) { messages.push_back(text); };
  ASSERT_TRUE(source.OpenRecording(path));
  // 100000 frames times two channels.
  const size_t block = 200000;  // bytes of one block of two channels
  // Five blocks' worth of bytes covers the two good blocks, 0 and 2, twice, plus one more block.
  const std::vector<uint8_t> got = readAll(source, 2 * 2 * block + block, 32768, 2);
  // Block 1 is met on both passes but reported only once.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find(" 1 "), std::string::npos);
  // Blocks 0 and 2, then 0 and 2 again.
  EXPECT_TRUE(std::equal(frames.begin(), frames.begin() + ptrdiff_t(block), got.begin()));
  EXPECT_TRUE(std::equal(frames.begin() + ptrdiff_t(2 * block), frames.end(), got.begin() + ptrdiff_t(block)));
  EXPECT_TRUE(std::equal(frames.begin(), frames.begin() + ptrdiff_t(block), got.begin() + ptrdiff_t(2 * block)));
}

TEST(Replay, NothingThatDecodesStopsTheReplay) {
  TempDir dir;
  const std::string path = dir.file("ruined.osd");
  // 150000 frames make two blocks, and both are ruined below.
  compressedRecording(path, 1, 150000);
  SampleStore store;
  store.open(path, false);
  std::vector<uint8_t> file = readBytes(path);
  for (const BlockIndexEntry& entry : store.header().blockIndex)
    std::memset(file.data() + entry.filePosition, 0xFF, size_t(entry.unitSize));
  writeBytes(path, file);
  TAT89DriverLoader source;
  int messages = 0;
  source.onmessage = [&](const std::string&) { ++messages; };
  ASSERT_TRUE(source.OpenRecording(path));
  std::vector<uint8_t> block(32768);
  // With no block that decodes, Read returns -1 instead of looping forever, after two messages.
  EXPECT_EQ(source.Read(block.data(), 32768, 1, 0), -1);
  EXPECT_EQ(messages, 2);
}

// --- The instrument routines ---

namespace {

// Counts what the routines ask of the instrument; answers SetBlockSize from
// a script.
class ScriptedInstrument final : public InstrumentDevice {
 public:
  // SetBlockSize answers are taken from the front of this list; once it is empty, every call
  // answers 1.
  std::vector<int> answers;
  std::vector<std::string>* log;
  explicit ScriptedInstrument(std::vector<std::string>* calls) : log(calls) {}
  bool connect() override { return true; }
  int SetBlockSize(int size) override {
    log->push_back("size " + std::to_string(size));
    if (answers.empty()) return 1;
    const int a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
  void SetMode(uint16_t mode) override { log->push_back("mode " + std::to_string(mode)); }
  // Read delivers nothing.
  int Read(uint8_t*, int, uint8_t, int) override { return 0; }
  void Halt() override { log->push_back("halt"); }
  void CloseDevice() override {}
};

struct InstrumentFixture : ::testing::Test {
  std::vector<std::string> calls;
  ScriptedInstrument* instrument = nullptr;
  void SetUp() override {
    auto owned = std::make_unique<ScriptedInstrument>(&calls);
    // The raw pointer is kept so tests can script answers while the installed instrument owns the
    // object; it stays valid until TearDown replaces it.
    instrument = owned.get();
    setInstrument(std::move(owned));
    connectDevice();
    // Clearing the log after connectDevice leaves only the calls made by the routine under test.
    calls.clear();
  }
  // Installing nothing keeps this instrument from reaching the next test.
  void TearDown() override { setInstrument(nullptr); }
};

}  // namespace

using InstrumentRoutines = InstrumentFixture;

TEST_F(InstrumentRoutines, ResetDeviceSequence) {
  TAT89DriverLoader source;
  int pumped = 0;
  ResetDevice(source, [&] { ++pumped; });
  EXPECT_EQ(calls, (std::vector<std::string>{"mode 0", "size 32768", "mode 65281", "size 32768"}));
  // The pump callback runs once during a reset.
  EXPECT_EQ(pumped, 1);
  disconnectDevice();
  calls.clear();
  // When disconnected, the reset asks nothing of the instrument.
  ResetDevice(source, nullptr);
  EXPECT_TRUE(calls.empty());
}

TEST_F(InstrumentRoutines, CheckDeviceResetsAfterThreeEmptyAnswers) {
  TAT89DriverLoader source;
  DeviceHealthCheck check;
  instrument->answers = {0, 0, 0, 1, 0, -1};
  std::vector<bool> results;
  int pumped = 0;
  // Trace of the answers: checks 1 and 2 get 0 and return false. Check 3 gets the third 0 and
  // resets, and the reset's two SetBlockSize calls use 1 and 0, so it returns true. Check 4 gets
  // -1 and returns false. Check 5 finds the list empty, gets 1 and returns true.
  for (int i = 0; i < 5; ++i) results.push_back(check.CheckDevice(source, [&] { ++pumped; }));
  // 0, 0: false; third 0: reset (its own SetBlockSize calls take the next answers).
  EXPECT_EQ(results, (std::vector<bool>{false, false, true, false, true}));
  // Neither the reset nor the later answers clear the count; only clearEmptyAnswers does.
  EXPECT_EQ(check.emptyAnswers(), 3);
  check.clearEmptyAnswers();
  EXPECT_EQ(check.emptyAnswers(), 0);
  disconnectDevice();
  // When disconnected, the check fails without a call.
  EXPECT_FALSE(check.CheckDevice(source, nullptr));
}

TEST_F(InstrumentRoutines, ScanTableTellsTheInstrumentTheInputs) {
  TAT89DriverLoader source;
  std::array<bool, kInputLines> enabled{};
  enabled[0] = enabled[6] = true;
  ScanTable table;
  ASSERT_TRUE(buildScanTable(source, enabled, {}, table));
  // Inputs 1 and 7 set bits 0 and 6, giving mask 0x41, which is sent as mask * 256 + 1.
  EXPECT_EQ(calls, (std::vector<std::string>{"size 32768", "mode " + std::to_string(0x41 * 256 + 1)}));
  instrument->answers = {-5};
  // A negative SetBlockSize answer makes buildScanTable fail.
  EXPECT_FALSE(buildScanTable(source, enabled, {}, table));
}
