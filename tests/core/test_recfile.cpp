// Reading recording files of every version, the length correction, block
// reading and random access.
#include <gtest/gtest.h>

#include <atomic>

#include "recording/compressedwriter.h"
#include "recording/cp1251.h"
#include "recording/formatfloat.h"
#include "recording/lh5.h"
#include "view/oscmodel.h"
#include "recording/recerror.h"
#include "tests/support/recbytes.h"
#include "tests/support/tempdir.h"

namespace {

// Sample byte of channel k in frame f of the test recordings.
uint8_t sampleAt(uint64_t frame, int k) { return uint8_t((frame * 7 + uint64_t(k) * 31 + frame / 1000) & 0xFF); }

// Interleaves frames first to first + count - 1 channel by channel, the layout these recordings
// store; sampleAt gives each byte, so readers can be checked against it.
std::vector<uint8_t> frames(uint64_t first, uint64_t count, int channels) {
  std::vector<uint8_t> data;
  data.reserve(count * channels);
  for (uint64_t f = first; f < first + count; ++f)
    for (int k = 0; k < channels; ++k) data.push_back(sampleAt(f, k));
  return data;
}

// A two-channel recording in `version` with `frameCount` frames; versions 0
// and 100 get blocks of `framesPerBlock` frames after their rate prefixes.
RecBytes twoChannelFile(int version, uint32_t frameCount, int32_t framesPerBlock = 1000,
                        std::vector<int32_t> blockRates = {}) {
  // Built in file order: head, two descriptors, markers where the version has them, then frames
  // per block, frame count and the samples.
  RecBytes b;
  // From 250 the head byte is the version itself, and the channel count 2 follows among later
  // fields. Below 250, one byte holds the version plus the channel count.
  if (version >= 250) {
    b.u8(uint8_t(version)).i32(0).u8(2).i32(3).raw({'x', 'y', 'z'});
  } else {
    b.u8(uint8_t(version + 2));
  }
  // Both descriptors carry Cyrillic text in CP1251, which the reader must turn back into UTF-8 to
  // match the expectations on the name and the comment.
  b.descriptor(version, 1, cp1251::fromUtf8("Зажигание"), 1, -1500, 1500, 8, "first", "kV", 2.5, 0);
  b.descriptor(version, 3, "P", 0, 0, 500, 14, cp1251::fromUtf8("давление"), "bar", 1, 0);
  // Markers exist only from version 220: a count, then each marker. The second marker has empty
  // text.
  if (version >= 220) {
    b.u8(2);
    b.marker(0x123456, 1, 500, 0.05, "one");
    b.marker(0x654321, 2, 900, 0.09, "");
  }
  b.i32(framesPerBlock).i32(int32_t(frameCount));
  // Newer versions store one total rate and then all samples. Versions 0 and 100 instead prefix
  // each block with its own rate, 10000 unless blockRates gives one, and the last block may be
  // short.
  if (version > 100) {
    b.i32(20000);  // total rate: 10000 per channel
    b.raw(frames(0, frameCount, 2));
  } else {
    for (uint32_t first = 0, block = 0; first < frameCount; first += uint32_t(framesPerBlock), ++block) {
      b.i32(block < blockRates.size() ? blockRates[block] : 10000);
      b.raw(frames(first, std::min<uint32_t>(uint32_t(framesPerBlock), frameCount - first), 2));
    }
  }
  return b;
}

// The header fields a version stores. Each flag picks between the stored value and the default the
// reader must supply.
struct VersionCase {
  int version;
  bool storesLimits;
  bool storesType;
  bool storesDisplay;
  bool storesMarkers;
};

class RecordingVersions : public testing::TestWithParam<VersionCase> {};

}  // namespace

TEST_P(RecordingVersions, HeaderBecomesChannelsAndMarkers) {
  const VersionCase c = GetParam();
  TempDir dir;
  const std::string path = dir.file("r.osd");
  writeBytes(path, twoChannelFile(c.version, 2500).bytes);

  OscModel model;
  std::vector<std::string> events;
  model.onreadfile = [&](uint8_t id, const std::string& name, uint8_t range, const std::string& comment,
                         int32_t type) {
    events.push_back(std::to_string(id) + "/" + name + "/" + std::to_string(range) + "/" + comment + "/" +
                     std::to_string(type));
  };
  int markersAdded = 0;
  model.onaddmarker = [&](TMarkerInfo&) { ++markersAdded; };
  // kHeaderOnly still yields freq and filelen, as the last expectations show.
  model.readRecording(path, kHeaderOnly);

  ASSERT_EQ(model.channelCount(), 2);
  const TChannelRecord& ign = *model.channelAt(0);
  const TChannelRecord& pressure = *model.channelAt(1);
  EXPECT_EQ(model.Channels[0].name, "Зажигание");
  EXPECT_EQ(pressure.Comment, "давление");
  EXPECT_EQ(model.store.version(), c.version);
  // Without stored limits the range code sets them: code 1 gives 0 to 1500, code 0 gives 0 to 320.
  if (c.storesLimits) {
    EXPECT_EQ(ign.MinValue, -1500);
    EXPECT_EQ(pressure.MaxValue, 500);
  } else {  // from the range code: 1 -> 0..1500, 0 -> 0..320
    EXPECT_EQ(ign.MinValue, 0);
    EXPECT_EQ(ign.MaxValue, 1500);
    EXPECT_EQ(pressure.MaxValue, 320);
  }
  // Without a stored type, both channels read as type 9. The pressure channel's stored type 14
  // draws averages (TraceMode 1); type 9 does not.
  EXPECT_EQ(ign.TypeCode, c.storesType ? 8 : 9);
  EXPECT_EQ(pressure.TraceMode, c.storesType ? 1 : 0);  // type 14 draws averages
  // Without display fields, units default to volts, divisions to 5 or 6 by channel, and Scale is
  // the span over 500: 1500 / 500 = 3 for the first channel.
  if (c.storesDisplay) {
    EXPECT_EQ(ign.UnitsRec->Units, "kV");
    EXPECT_DOUBLE_EQ(ign.Scale, 2.5);
  } else {
    EXPECT_EQ(ign.UnitsRec->Units, "В");
    EXPECT_EQ(ign.Divisions, 5);
    EXPECT_EQ(pressure.Divisions, 6);
    EXPECT_DOUBLE_EQ(ign.Scale, double(ign.MaxValue - ign.MinValue) / 500);
  }
  // Colours follow the input line of each id: id 1 is lime, id 3 is red.
  EXPECT_EQ(ign.Color, clLime);
  EXPECT_EQ(pressure.Color, clRed);
  EXPECT_EQ(ign.BandHeight, 50);
  EXPECT_EQ(ign.YLookup[0], 50);
  // The pressure channel, id 3, ends up selected, and onreadfile fires once per channel with the
  // type as read.
  EXPECT_EQ(model.SelectedId, 3);
  EXPECT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1], std::string("3/P/0/давление/") + (c.storesType ? "14" : "9"));
  EXPECT_EQ(model.Markers.size(), c.storesMarkers ? 2u : 0u);
  EXPECT_EQ(markersAdded, c.storesMarkers ? 2 : 0);
  if (c.storesMarkers) {
    EXPECT_EQ(model.Markers[0]->position, 500u);
    EXPECT_EQ(model.Markers[0]->text, "one");
    EXPECT_EQ(model.Markers[1]->number, 2);
  }
  // Every version yields 10000 frames per second and 2500 frames, and baseMarkers holds two
  // entries even where no markers are stored.
  EXPECT_EQ(model.freq(), 10000);
  EXPECT_EQ(model.filelen, 2500u);
  EXPECT_EQ(model.baseMarkers.size(), 2u);
}

// Types are stored from 100 but not at 210 and 220, limits from 210, markers from 220, and display
// fields from 240.
INSTANTIATE_TEST_SUITE_P(EveryVersion, RecordingVersions,
                         testing::Values(VersionCase{0, false, false, false, false},
                                         VersionCase{100, false, true, false, false},
                                         VersionCase{200, false, true, false, false},
                                         VersionCase{210, true, false, false, false},
                                         VersionCase{220, true, false, false, true},
                                         VersionCase{230, true, true, false, true},
                                         VersionCase{240, true, true, true, true},
                                         VersionCase{250, true, true, true, true}),
                         [](const auto& info) { return "V" + std::to_string(info.param.version); });

// The byte is version plus channel count. A count of 10 reads as the lower version (210 is version
// 200 with ten channels, 211 is 210 with one), bytes up to 100 are version 0, and from 251 the
// byte is the version with count 0.
TEST(RecordingHeader, HeadByteDecoding) {
  struct Case {
    uint8_t h;
    int version, channels;
  } cases[] = {{248, 240, 8}, {101, 100, 1}, {100, 0, 100}, {0, 0, 0},   {209, 200, 9},
               {210, 200, 10}, {211, 210, 1}, {230, 220, 10}, {249, 240, 9}, {251, 251, 0}};
  for (const auto& c : cases) {
    HeadByte decoded = decodeHeadByte(c.h);
    EXPECT_EQ(decoded.version, c.version) << int(c.h);
    EXPECT_EQ(decoded.channelCount, c.channels) << int(c.h);
  }
}

// The length field may hold frames (100000) or bytes (800000 = 100000 frames × 8 channels); both
// read as 100000 frames. A total rate of 160000 over 8 channels gives 20000, and 100000 frames of
// 8 bytes make 800000 block bytes.
TEST(RecordingHeader, LengthFieldInFramesOrBytes) {
  TempDir dir;
  for (uint32_t stored : {100000u, 800000u}) {
    RecBytes b;
    b.u8(248);
    for (int id = 1; id <= 8; ++id) b.descriptor(240, uint8_t(id), "c", 1, 0, 1500, 9, "");
    b.u8(0).i32(100000).i32(int32_t(stored)).i32(8 * 20000).fill(800000, 128);
    const std::string path = dir.file("len" + std::to_string(stored) + ".osd");
    writeBytes(path, b.bytes);
    SampleStore store;
    store.open(path);
    EXPECT_EQ(store.filelen(), 100000u) << stored;
    EXPECT_EQ(store.freq(), 20000);
    EXPECT_EQ(store.blockBytes(), 800000);
  }
}

// For a one-channel file, total rates of 1000 and 400000 give a freqDiv of 1, and 999 gives 9990.
TEST(RecordingHeader, FreqDivFollowsTheTotalRate) {
  TempDir dir;
  for (auto [rate, expected] : {std::pair{1000, 1}, std::pair{999, 9990}, std::pair{400000, 1}}) {
    RecBytes b;
    b.u8(241).descriptor(240, 1, "c", 1, 0, 1500, 9, "").u8(0).i32(100).i32(10).i32(rate).fill(10, 0);
    writeBytes(dir.file("r.osd"), b.bytes);
    SampleStore store;
    store.open(dir.file("r.osd"));
    EXPECT_EQ(store.freqDiv(), expected) << rate;
  }
}

// 25 frames in blocks of 10 make three blocks, the last of 5 frames, each with its own rate. The
// reported frequency is the second block's, and random access crosses the block edges at 9/10 and
// 19/20.
TEST(OldVersions, BlocksCarryTheirOwnRates) {
  TempDir dir;
  for (int version : {0, 100}) {
    const std::string path = dir.file("old.osd");
    writeBytes(path, twoChannelFile(version, 25, 10, {1000, 2000, 3000}).bytes);
    OscModel model;
    model.readRecording(path, kShowRecording);
    EXPECT_EQ(model.freq(), 2000) << "the second block's rate";
    EXPECT_EQ(model.filelen, 25u);
    EXPECT_EQ(model.store.samplesPerBlock(), 10);  // not replaced: no total rate
    for (uint64_t f : {0u, 9u, 10u, 19u, 24u})
      for (int k = 0; k < 2; ++k) EXPECT_EQ(model.rawSample(f, k), sampleAt(f, k)) << f;

    SampleStore& store = model.store;
    std::vector<int32_t> rates;
    std::vector<uint8_t> firstBytes;
    store.seekToBlock(0);
    // Reading on from block 0 gives each block's own rate with its data and stops with 0 after the
    // third block.
    while (store.readNextDisplayBlock() > 0) {
      rates.push_back(store.lastBlockRate());
      firstBytes.push_back(store.displayBuffer()[0]);
    }
    EXPECT_EQ(rates, (std::vector<int32_t>{1000, 2000, 3000}));
    EXPECT_EQ(firstBytes, (std::vector<uint8_t>{sampleAt(0, 0), sampleAt(10, 0), sampleAt(20, 0)}));
    EXPECT_EQ(store.blockRatePrefix(2), 3000);
    // There is no block 3, so its rate prefix reads as 0.
    EXPECT_EQ(store.blockRatePrefix(3), 0);
  }
  // A recording of one block takes the only rate it has.
  writeBytes(dir.file("one.osd"), twoChannelFile(0, 8, 10, {1234}).bytes);
  // With a single block there is no second rate, so the only one is used.
  SampleStore store;
  store.open(dir.file("one.osd"));
  EXPECT_EQ(store.freq(), 1234);
}

// Three channels of 250000 frames make three compressed blocks of 100000 frames, the last holding
// 50000. Version 251 marks the compressed format.
TEST(CompressedRecording, RoundTripThroughTheWriter) {
  TempDir dir;
  const std::string path = dir.file("c.osd");
  const int n = 3;
  const uint64_t frameCount = 250000;
  CompressedRecordingWriter::Setup setup;
  for (int k = 0; k < n; ++k) {
    ChannelDescriptor d;
    d.id = uint8_t(k + 1);
    d.name = "ch";
    d.rangeCode = 1;
    d.minValue = 0;
    d.maxValue = 1500;
    d.units = "V";
    setup.channels.push_back(d);
  }
  setup.markers.push_back({clRed, 0, 1, 1000, 0.1, 0, "m"});
  setup.totalRate = n * 10000;
  setup.frameCount = frameCount;
  {
    CompressedRecordingWriter writer(path, setup);
    // Appended in odd pieces: frames straddle the calls.
    std::vector<uint8_t> data = frames(0, frameCount, n);
    // 77777 is not a multiple of 3, so frames straddle appendFrames calls and the writer must join
    // them.
    for (size_t offset = 0; offset < data.size(); offset += 77777)
      writer.appendFrames(data.data() + offset, std::min<size_t>(77777, data.size() - offset));
    writer.finish();
  }
  OscModel model;
  model.readRecording(path, kShowRecording);
  SampleStore& store = model.store;
  EXPECT_TRUE(store.compressed());
  EXPECT_EQ(store.version(), 251);
  EXPECT_EQ(store.blockCount(), 3);
  EXPECT_EQ(model.filelen, frameCount);
  EXPECT_EQ(model.freq(), 10000);
  ASSERT_EQ(model.Markers.size(), 1u);

  // Walking frame by frame decodes every block once.
  for (uint64_t f = 0; f < frameCount; ++f)
    for (int k = 0; k < n; ++k)
      if (model.rawSample(f, k) != sampleAt(f, k)) FAIL() << "frame " << f << " channel " << k;
  // Walking frame by frame decodes each of the three blocks once, and a frame past the end reads
  // as 0.
  EXPECT_EQ(store.unitsDecoded(), 3);
  EXPECT_EQ(model.rawSample(frameCount + 5, 0), 0);

  // A redraw's scans read the same blocks again and again, with and without
  // the spike filter: without a filter set, the blocks stay decoded.
  for (int again = 0; again < 3; ++again)
    for (uint64_t f : {uint64_t(5), uint64_t(100005), uint64_t(200005)})
      for (bool filtered : {false, true}) EXPECT_EQ(model.rawSample(f, 1, filtered), sampleAt(f, 1));
  EXPECT_EQ(store.unitsDecoded(), 3);

  // Sequential display blocks from the block of a frame.
  EXPECT_EQ(model.seekToFrame(200123), int64_t(123) * n);
  EXPECT_EQ(store.readNextDisplayBlock(), int64_t(50000) * n);
  EXPECT_EQ(store.displayBuffer()[123 * n + 1], sampleAt(200123, 1));
  EXPECT_EQ(store.readNextDisplayBlock(), 0);

  std::vector<uint8_t> streamed(size_t(store.blockBytes()));
  // The file is read again in streaming mode, and summing nextStreamBlock until it returns 0
  // yields every byte of every frame.
  model.readRecording(path, kStreamRecording);
  int64_t total = 0;
  for (int64_t got; (got = model.store.nextStreamBlock(streamed.data())) > 0;) total += got;
  EXPECT_EQ(total, int64_t(frameCount) * n);
}

// A writer finished with no frames gives a file that opens with length 0 and no block to read.
TEST(CompressedRecording, EmptyRecordingOpensEmpty) {
  TempDir dir;
  CompressedRecordingWriter::Setup setup;
  setup.channels.resize(1);
  setup.channels[0].id = 1;
  setup.totalRate = 1000;
  CompressedRecordingWriter writer(dir.file("e.osd"), setup);
  writer.finish();
  OscModel model;
  model.readRecording(dir.file("e.osd"), kShowRecording);
  EXPECT_EQ(model.filelen, 0u);
  EXPECT_EQ(model.store.readNextDisplayBlock(), 0);
}

// A compressed recording of `channels` channels (ids 1, 2, ...) holding
// the interleaved frames `data`.
std::string writeCompressed(const TempDir& dir, const std::string& name, int channels, int32_t totalRate,
                            const std::vector<uint8_t>& data) {
  const std::string path = dir.file(name);
  CompressedRecordingWriter::Setup setup;
  setup.channels.resize(size_t(channels));
  for (int k = 0; k < channels; ++k) setup.channels[size_t(k)].id = uint8_t(k + 1);
  setup.totalRate = totalRate;
  // Frame count is the byte count divided by the channels, and all frames go in one appendFrames
  // call.
  setup.frameCount = data.size() / size_t(channels);
  CompressedRecordingWriter writer(path, setup);
  writer.appendFrames(data.data(), data.size());
  writer.finish();
  return path;
}

// Decoded blocks are kept up to the cache's capacity: a block read again
// costs no decoding until it is the one used longest ago and room is
// needed; the spike filter works on a copy, never on the kept bytes.
TEST(CompressedRecording, DecodedBlocksAreKeptLeastRecentlyUsedFirstOut) {
  // Every 50th frame, starting at 7, spikes to 250 while the rest cycle 100 to 102, so a spike
  // filter is bound to change some bytes.
  const auto spiky = [](uint64_t frame) { return uint8_t(frame % 50 == 7 ? 250 : 100 + frame % 3); };
  TempDir dir;
  std::vector<uint8_t> data(500000);  // five blocks of 100000 bytes
  for (size_t f = 0; f < data.size(); ++f) data[f] = spiky(f);
  const std::string path = writeCompressed(dir, "kept.osd", 1, 10000, data);
  OscModel model;
  model.readRecording(path, kShowRecording);
  SampleStore& store = model.store;
  // Room for three of the five 100000-byte blocks.
  store.decodedBlocks().setCapacity(3 * 100000);
  const struct {
    int64_t block;
    int64_t decodedAfter;
  } reads[] = {{0, 1}, {1, 2}, {2, 3}, {1, 3}, {0, 3}, {3, 4}, {0, 4}, {2, 5}, {4, 6}, {3, 7}, {4, 7}};
  for (const auto& r : reads) {
    store.seekToBlock(r.block);
    ASSERT_EQ(store.readNextDisplayBlock(), 100000);
    EXPECT_EQ(store.displayBuffer()[77], spiky(uint64_t(r.block) * 100000 + 77)) << r.block;
    EXPECT_EQ(store.unitsDecoded(), r.decodedAfter) << "block " << r.block;
    EXPECT_LE(store.decodedBlocks().bytesHeld(), 3 * 100000);
  }
  // Random access shares the kept blocks.
  EXPECT_EQ(model.rawSample(300005, 0), spiky(300005));
  EXPECT_EQ(store.unitsDecoded(), 7);

  // Block 4 stays a cache hit with the filter on. The unfiltered read afterwards must match the
  // raw data byte for byte while differing from the filtered copy, so filtering never wrote into
  // the held block.
  model.setFilter(1, 50);  // takes the spikes out
  store.seekToBlock(4);
  store.readNextDisplayBlock();
  const std::vector<uint8_t> filtered(store.displayBuffer(), store.displayBuffer() + 100000);
  model.setFilter(1, 0);
  store.seekToBlock(4);
  store.readNextDisplayBlock();
  EXPECT_EQ(store.unitsDecoded(), 7);
  int changed = 0;
  for (int64_t i = 0; i < 100000; ++i) {
    ASSERT_EQ(store.displayBuffer()[i], spiky(uint64_t(400000 + i))) << i;
    changed += filtered[size_t(i)] != store.displayBuffer()[i];
  }
  EXPECT_GT(changed, 0);
}

TEST(CompressedRecording, CorruptBlockIsReportedOnceAndSkipped) {
  TempDir dir;
  const std::string path = writeCompressed(dir, "bad.osd", 2, 20000, frames(0, 300000, 2));
  // Block 1's unit claims to expand to more than a block buffer holds.
  SampleStore probe;
  // A probe store opened with false locates block 1's unit in the file through the header's block
  // index.
  probe.open(path, false);
  std::vector<uint8_t> bytes = readBytes(path);
  const int64_t unitStart = probe.header().blockIndex[1].filePosition;
  bytes[size_t(unitStart) + 3] = 0x7F;
  writeBytes(path, bytes);

  OscModel model;
  std::vector<std::string> messages;
  model.onmessage = [&](const std::string& m) { messages.push_back(m); };
  model.readRecording(path, kShowRecording);
  SampleStore& store = model.store;
  // On both passes the damaged block reads as a flat line of 128 at full block length, and the
  // block after it is intact.
  for (int pass = 0; pass < 2; ++pass) {
    model.seekToFrame(0);
    EXPECT_EQ(store.readNextDisplayBlock(), 200000);
    EXPECT_EQ(store.readNextDisplayBlock(), 200000);  // the bad block, as a flat line
    EXPECT_EQ(store.displayBuffer()[0], 128);
    EXPECT_EQ(store.readNextDisplayBlock(), 200000);
    EXPECT_EQ(store.displayBuffer()[1], sampleAt(200000, 1));
  }
  // Only one message across both passes, and the block is remembered in badBlocks.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Ошибка при распаковке сжатого файла. Номер блока 1 Будет пропущен!!!");
  EXPECT_EQ(store.badBlocks().count(1), 1u);
  // Random access and streaming report the damage to their caller.
  EXPECT_THROW(model.rawSample(100000, 0), ECorruptFile);
  store.seekToBlock(1);
  std::vector<uint8_t> buffer(size_t(store.blockBytes()));
  EXPECT_THROW(store.nextStreamBlock(buffer.data()), ECorruptFile);
  // The good block 0 still reads normally after the throw.
  EXPECT_EQ(model.rawSample(5, 1), sampleAt(5, 1));

  // The summary, read through its own file, sees the flat line too and
  // names the block; the view already told of it, so telling again is silent.
  std::atomic<bool> cancel{false};
  std::atomic<int> progress{0};
  // buildSummary opens the file itself, so it meets the damaged block independently of the view.
  const std::shared_ptr<MinMaxSummary> summary = buildSummary(path, cancel, progress);
  ASSERT_TRUE(summary);
  // progress ends at 1000 once building completes.
  EXPECT_EQ(progress, 1000);
  EXPECT_EQ(summary->badBlocks, std::vector<int64_t>{1});
  // Cells span 256 frames, and cells 391 and 780 are the first and last lying wholly inside block
  // 1 (frames 100000 to 199999), so both read a flat 128.
  for (int64_t cell : {int64_t(100000 / 256 + 1), int64_t(199999 / 256 - 1)})
    for (int k : {0, 1}) {
      EXPECT_EQ(summary->cellMin(k, cell), 128);
      EXPECT_EQ(summary->cellMax(k, cell), 128);
    }
  uint8_t low = 255, high = 0;
  for (uint64_t f = 256 * 7; f < 256 * 8; ++f) {
    low = std::min(low, sampleAt(f, 1));
    high = std::max(high, sampleAt(f, 1));
  }
  EXPECT_EQ(summary->cellMin(1, 7), low);
  EXPECT_EQ(summary->cellMax(1, 7), high);
  // This view already reported block 1, so takeSummary adds no message. copyFrames then gives 128
  // in the damaged block and true data in block 2.
  model.takeSummary(summary);
  EXPECT_EQ(messages.size(), 1u);
  uint8_t frame[2];
  EXPECT_EQ(store.copyFrames(150000, 1, frame), 1);
  EXPECT_EQ(frame[0], 128);
  EXPECT_EQ(store.copyFrames(250000, 1, frame), 1);
  EXPECT_EQ(frame[1], sampleAt(250000, 1));

  // A view that never drew the block hears of it once, from the summary.
  OscModel fresh;
  // A view that never read the block reports it on its first takeSummary only; the second call is
  // silent.
  messages.clear();
  fresh.onmessage = [&](const std::string& m) { messages.push_back(m); };
  fresh.readRecording(path, kShowRecording);
  fresh.takeSummary(summary);
  fresh.takeSummary(summary);
  EXPECT_EQ(messages.size(), 1u);
}

// Building stops when cancelled and gives nothing for a file it cannot
// read; the levels answer for a run of any length.
TEST(CompressedRecording, SummaryBuildingCanBeCancelled) {
  TempDir dir;
  const std::string path = writeCompressed(dir, "c1.osd", 1, 10000, frames(0, 300000, 1));
  // A cancel flag already set yields nullptr, and so does a missing file.
  std::atomic<bool> cancel{true};
  std::atomic<int> progress{0};
  EXPECT_EQ(buildSummary(path, cancel, progress), nullptr);
  cancel = false;
  EXPECT_EQ(buildSummary(dir.file("missing.osd"), cancel, progress), nullptr);
  const std::shared_ptr<MinMaxSummary> summary = buildSummary(path, cancel, progress);
  ASSERT_TRUE(summary);
  // One cell per 256 frames, rounded up: 300000 frames give 1172 cells.
  EXPECT_EQ(summary->cells(), (300000 + 255) / 256);
  uint8_t low = 255, high = 0;
  // Widening over every cell reaches 0 and 255, because within any 256 frames sharing one frame /
  // 1000, frame * 7 covers every byte value.
  summary->widen(0, 0, summary->cells(), low, high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 255);
}

// Versions without stored limits take them from the range code; a code
// without limits of its own keeps those of the channel before it, and a first
// channel with such a code reads as range 1.
TEST(OldVersions, RangeCodesWithoutLimitsKeepThoseOfTheChannelBefore) {
  TempDir dir;
  struct Case {
    int version;
    std::vector<uint8_t> codes;
    std::vector<int32_t> maxValues;  // every min is 0
  } cases[] = {
      {0, {1, 5}, {1500, 1500}},
      {0, {2, 3, 9}, {15000, 15000, 15000}},
      {100, {0, 7, 1, 4}, {320, 320, 1500, 1500}},
      {200, {6}, {1500}},
      {200, {2, 0, 200}, {15000, 320, 320}},
      {240, {5, 6}, {1500, 1500}},  // stored limits win
  };
  // Codes 1, 0 and 2 carry limits (1500, 320, 15000); the other codes keep the previous channel's
  // maximum, 6 as a sole first channel reads as range 1's 1500, and version 240's stored limits
  // win.
  for (const auto& c : cases) {
    RecordingSpec spec;
    spec.version = c.version;
    spec.ids.assign(c.codes.size(), 1);
    spec.rangeCodes = c.codes;
    spec.frames = 3;
    writeBytes(dir.file("r.osd"), buildRecording(spec));
    OscModel model;
    model.readRecording(dir.file("r.osd"), kShowRecording);
    const std::string what = std::to_string(c.version) + "/" + std::to_string(c.codes.size());
    for (size_t k = 0; k < c.codes.size(); ++k) {
      const TChannelRecord& ch = *model.channelAt(int(k));
      EXPECT_EQ(ch.MinValue, 0) << what << " channel " << k;
      EXPECT_EQ(ch.MaxValue, c.maxValues[k]) << what << " channel " << k;
      // RangeCode keeps the stored code even where the limits were taken from the channel before.
      EXPECT_EQ(ch.RangeCode, c.codes[k]) << what << " channel " << k;
      // Raw 0 is the top of the range: never 0.00 for a channel with a range.
      EXPECT_EQ(model.valueTextOf(int(k), 0), formatFloat("0.00", c.maxValues[k] / 100.0)) << what;
    }
  }
}

// Any id opens; an id outside the input lines takes the colour its list
// position would have, reads its own byte of every frame, and stays through
// saving and compressing.
TEST(ChannelIds, AnyIdOpensAndIsKept) {
  TempDir dir;
  struct Case {
    std::vector<uint8_t> ids;
    std::vector<TColor> colors;
  } cases[] = {
      {{9}, {clLime}},
      {{0}, {clLime}},
      {{1, 9, 255}, {clLime, clYellow, clRed}},
      {{12, 2, 0, 3}, {clLime, clYellow, clRed, clRed}},
      {{1, 2, 3, 4, 5, 6, 7, 8, 200}, {clLime, clYellow, clRed, clAqua, clFuchsia, clSkyBlue, clBlue, clWhite,
                                       clWhite}},
  };
  for (const auto& c : cases) {
    RecordingSpec spec;
    spec.ids = c.ids;
    spec.frames = 40;
    writeBytes(dir.file("r.osd"), buildRecording(spec));
    std::string ids;
    for (uint8_t id : c.ids) ids += (ids.empty() ? "" : ",") + std::to_string(id);

    OscModel model;
    model.readRecording(dir.file("r.osd"), kShowRecording);
    // idList joins the ids in stored order with commas, and every channel counts as stored, laid
    // out and visible.
    ASSERT_EQ(model.idList(), ids);
    EXPECT_EQ(model.storedChannelCount, int(c.ids.size())) << ids;
    for (size_t k = 0; k < c.ids.size(); ++k) {
      const TChannelRecord& ch = *model.channelAt(int(k));
      EXPECT_EQ(ch.Color, c.colors[k]) << ids << " channel " << k;
      EXPECT_TRUE(ch.isStored()) << ids;
      EXPECT_TRUE(model.isLaidOut(ch)) << ids;
      EXPECT_TRUE(model.isVisible(ch.Id)) << ids;
      // Channel k reads byte k of each frame, whatever its id.
      EXPECT_EQ(model.rawSample(39, int(k)), specByte(39, int(k))) << ids;
    }
    // Both the plain save and the compressed save must keep the ids and the sample bytes when read
    // back.
    model.writeRecording(dir.file("saved.osd"), false, 0, 0);
    model.writeCompressedRecording(dir.file("packed.osd"));
    for (const char* copy : {"saved.osd", "packed.osd"}) {
      OscModel back;
      back.readRecording(dir.file(copy), kShowRecording);
      EXPECT_EQ(back.idList(), ids) << copy;
      for (size_t k = 0; k < c.ids.size(); ++k)
        EXPECT_EQ(back.rawSample(39, int(k)), specByte(39, int(k))) << copy << " " << ids;
    }
  }
}
