// Saving recordings: versions, ranges, markers, the text export and
// channel-set files.
#include <gtest/gtest.h>

#include "recording/compressedwriter.h"
#include "view/oscmodel.h"
#include "recording/recerror.h"
#include "recording/recwriter.h"
#include "tests/support/recbytes.h"
#include "tests/support/tempdir.h"

namespace {

uint8_t sampleAt(uint64_t frame, int k) { return uint8_t((frame * 13 + uint64_t(k) * 101) & 0xFF); }

// A one-channel recording in `version` (uncompressed) with the given markers.
std::vector<uint8_t> recording(int version, uint32_t frameCount, const std::vector<uint32_t>& markers = {},
                               int32_t framesPerBlock = 1000, std::vector<int32_t> rates = {}) {
  RecBytes b;
  b.u8(uint8_t(version + 1)).descriptor(version, 2, "inj", 1, 0, 1500, 2, "c", "V", 3, 0);
  if (version >= 220) {
    b.u8(uint8_t(markers.size()));
    for (size_t i = 0; i < markers.size(); ++i)
      b.marker(0xF0CAA6, int32_t(i + 1), markers[i], markers[i] / 10000.0, "m" + std::to_string(i + 1));
  }
  b.i32(framesPerBlock).i32(int32_t(frameCount));
  if (version > 100) {
    b.i32(10000);
    for (uint32_t f = 0; f < frameCount; ++f) b.u8(sampleAt(f, 0));
  } else {
    for (uint32_t first = 0, block = 0; first < frameCount; first += uint32_t(framesPerBlock), ++block) {
      b.i32(block < rates.size() ? rates[block] : 10000);
      for (uint32_t f = first; f < std::min<uint32_t>(frameCount, first + uint32_t(framesPerBlock)); ++f)
        b.u8(sampleAt(f, 0));
    }
  }
  return b.bytes;
}

}  // namespace

TEST(SaveRecording, VersionRule) {
  struct Case {
    int source;
    bool markers;
    int saved;
  } cases[] = {{0, false, 0},     {100, false, 100}, {200, false, 200}, {0, true, 240},
               {200, true, 240},  {210, false, 240}, {230, true, 240},  {240, false, 240},
               {251, false, 240}, {250, true, 240}};
  for (const auto& c : cases) EXPECT_EQ(savedVersion(c.source, c.markers), c.saved) << c.source;
}

TEST(SaveRecording, RangeKeepsMarkersStrictlyInsideAndMovesThem) {
  TempDir dir;
  writeBytes(dir.file("src.osd"), recording(240, 5000, {1000, 1500, 3000, 4000}));
  OscModel model;
  model.ReadRecording(dir.file("src.osd"), kShowRecording);
  model.WriteRecording(dir.file("part.osd"), false, 3000, 1000);  // order does not matter

  OscModel part;
  part.ReadRecording(dir.file("part.osd"), kShowRecording);
  EXPECT_EQ(part.store.version(), 240);
  EXPECT_EQ(part.filelen, 2000u);
  ASSERT_EQ(part.Markers.size(), 1u);
  EXPECT_EQ(part.Markers[0]->position, 500u);
  EXPECT_DOUBLE_EQ(part.Markers[0]->time, 0.05);  // its frame over the rate
  EXPECT_EQ(part.Markers[0]->text, "m2");
  for (uint64_t f : {0u, 1u, 999u, 1999u}) EXPECT_EQ(part.RawSample(f, 0), sampleAt(f + 1000, 0)) << f;
}

TEST(SaveRecording, WholeVersion0StaysVersion0WithItsBlockRates) {
  TempDir dir;
  const std::vector<uint8_t> source = recording(0, 25, {}, 10, {1000, 2000, 3000});
  writeBytes(dir.file("v0.osd"), source);
  OscModel model;
  model.ReadRecording(dir.file("v0.osd"), kShowRecording);
  model.WriteRecording(dir.file("copy.osd"), false, 0, 0);
  EXPECT_EQ(readBytes(dir.file("copy.osd")), source);  // no type code, same prefixes

  // A stretch of it is cut into whole blocks again, each with the rate of
  // the block its first frame came from.
  model.WriteRecording(dir.file("part.osd"), false, 15, 35);
  OscModel part;
  part.ReadRecording(dir.file("part.osd"), kShowRecording);
  EXPECT_EQ(part.store.version(), 0);
  EXPECT_EQ(part.filelen, 10u);  // the recording ends at 25
  EXPECT_EQ(part.store.blockRatePrefix(0), 2000);
  for (uint64_t f = 0; f < 10; ++f) EXPECT_EQ(part.RawSample(f, 0), sampleAt(f + 15, 0));
}

TEST(SaveRecording, CompressedSourceSavesUncompressed) {
  TempDir dir;
  CompressedRecordingWriter::Setup setup;
  setup.channels.resize(1);
  setup.channels[0].id = 4;
  setup.channels[0].maxValue = 500;
  setup.totalRate = 50000;
  setup.frameCount = 230000;
  {
    CompressedRecordingWriter writer(dir.file("c.osd"), setup);
    std::vector<uint8_t> data;
    for (uint64_t f = 0; f < setup.frameCount; ++f) data.push_back(sampleAt(f, 0));
    writer.appendFrames(data.data(), data.size());
    writer.finish();
  }
  OscModel model;
  model.ReadRecording(dir.file("c.osd"), kShowRecording);
  model.WriteRecording(dir.file("u.osd"), false, 99990, 200010);
  OscModel saved;
  saved.ReadRecording(dir.file("u.osd"), kShowRecording);
  EXPECT_FALSE(saved.store.compressed());
  EXPECT_EQ(saved.filelen, 100020u);
  EXPECT_EQ(saved.freq, 50000);
  for (uint64_t f : {0u, 9u, 10u, 100019u}) EXPECT_EQ(saved.RawSample(f, 0), sampleAt(f + 99990, 0)) << f;
}

TEST(SaveRecording, OverTheOpenFileReplacesItOnlyWhenDone) {
  TempDir dir;
  const std::string path = dir.file("same.osd");
  writeBytes(path, recording(240, 3000, {100}));
  OscModel model;
  model.ReadRecording(path, kShowRecording);
  model.WriteRecording(path, false, 1000, 2000);
  // The shown recording still reads its own (old) frames.
  EXPECT_EQ(model.RawSample(2500, 0), sampleAt(2500, 0));
  OscModel reread;
  reread.ReadRecording(path, kShowRecording);
  EXPECT_EQ(reread.filelen, 1000u);
  EXPECT_EQ(reread.RawSample(0, 0), sampleAt(1000, 0));

  // A write that cannot finish leaves the target as it was.
  const std::vector<uint8_t> before = readBytes(path);
  EXPECT_THROW(model.WriteRecording(dir.file("missing/x.osd"), false, 0, 0), RecordingError);
  EXPECT_EQ(readBytes(path), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(SaveRecording, SpikeFilterOption) {
  TempDir dir;
  RecBytes b;
  b.u8(241).descriptor(240, 1, "c", 1, 0, 1500, 9, "").u8(0).i32(100).i32(8).i32(1000);
  b.raw({100, 100, 250, 100, 100, 100, 100, 100});
  writeBytes(dir.file("s.osd"), b.bytes);
  OscModel model;
  model.ReadRecording(dir.file("s.osd"), kShowRecording);
  model.WriteRecording(dir.file("plain.osd"), false, 0, 0, true);  // threshold 0: nothing to do
  model.SetFilter(1, 30);
  model.WriteRecording(dir.file("filtered.osd"), false, 0, 0, true);
  EXPECT_EQ(readBytes(dir.file("plain.osd")).back(), 100);
  std::vector<uint8_t> plain = readBytes(dir.file("plain.osd"));
  std::vector<uint8_t> filtered = readBytes(dir.file("filtered.osd"));
  EXPECT_EQ(plain[plain.size() - 6], 250);
  EXPECT_EQ(filtered[filtered.size() - 6], 100);
  EXPECT_EQ(model.RawSample(2, 0), 250);  // the shown recording is untouched
  EXPECT_EQ(model.RawSample(2, 0, true), 100);
}

TEST(TextExport, OneLinePerFrameUpToTheLastScreen) {
  TempDir dir;
  RecBytes b;
  b.u8(242).descriptor(240, 1, "a", 1, 0, 1500, 9, "").descriptor(240, 2, "b", 0, -100, 100, 9, "");
  b.u8(0).i32(100).i32(25).i32(20);  // 10 frames per second per channel
  for (int f = 0; f < 25; ++f) b.u8(uint8_t(f * 10)).u8(255);
  writeBytes(dir.file("t.osd"), b.bytes);
  OscModel model;
  model.ReadRecording(dir.file("t.osd"), kShowRecording);
  model.ChannelAt(1)->UnitsRec->ValueFormat = "0.000";
  model.ScreenLengthMS = 1000;
  model.WriteRecording(dir.file("t.txt"), true, 0, 0);
  std::vector<uint8_t> bytes = readBytes(dir.file("t.txt"));
  const std::string text(bytes.begin(), bytes.end());
  const std::string head = "chcnt=2\r\nfreq=10\r\n14.41 -1.000 \r\n13.82 -1.000 \r\n13.24 -1.000 \r\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  // Frames 1 .. 25 - 10.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + 15);
  model.ScreenLengthMS = 5000;
  model.WriteRecording(dir.file("none.txt"), true, 0, 0);
  EXPECT_EQ(readBytes(dir.file("none.txt")).size(), 18u);
}

TEST(ChannelSetFile, HeaderWithoutSamples) {
  TempDir dir;
  std::vector<ChannelDescriptor> channels(2);
  channels[0].id = 1;
  channels[0].name = "A";
  channels[0].rangeCode = 2;
  channels[0].minValue = 0;
  channels[0].maxValue = 15000;
  channels[0].typeCode = 7;
  channels[1].id = 5;
  channels[1].comment = "note";
  writeChannelSetFile(dir.file("set.osc"), channels, 100000);
  std::vector<uint8_t> bytes = readBytes(dir.file("set.osc"));
  EXPECT_EQ(bytes[0], 232);
  EXPECT_EQ(bytes.size(), 1u + (1 + 2 + 1 + 12 + 1) + (1 + 1 + 1 + 12 + 5) + 1 + 4);

  OscModel model;
  model.ReadRecording(dir.file("set.osc"), kHeaderOnly);
  EXPECT_TRUE(model.store.header().channelSetOnly);
  EXPECT_EQ(model.IdList(), "1,5");
  EXPECT_EQ(model.ChannelAt(0)->TypeCode, 7);
  EXPECT_EQ(model.ChannelAt(1)->Comment, "note");
  EXPECT_EQ(model.filelen, 0u);
}
