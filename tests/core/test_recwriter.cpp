// Saving recordings: versions, ranges, markers, the text export and
// channel-set files.
#include <gtest/gtest.h>

#include <filesystem>

#include "recording/compressedwriter.h"
#include "recording/formatfloat.h"
#include "view/oscmodel.h"
#include "recording/recerror.h"
#include "recording/recwriter.h"
#include "tests/support/recbytes.h"
#include "tests/support/tempdir.h"

namespace {

// Gives a fixed byte for each frame and channel, wrapping at 256, so neighbouring frames differ by
// 13 (frame 2 of channel 0 is 26) and a copy shifted by even one frame no longer matches.
uint8_t sampleAt(uint64_t frame, int k) { return uint8_t((frame * 13 + uint64_t(k) * 101) & 0xFF); }

// A one-channel recording in `version` (uncompressed) with the given markers.
std::vector<uint8_t> recording(int version, uint32_t frameCount, const std::vector<uint32_t>& markers = {},
                               int32_t framesPerBlock = 1000, std::vector<int32_t> rates = {}) {
  RecBytes b;
  // The first byte is version + 1 for this one-channel layout; the hand-built heads below use 241
  // for one channel and 242 for two at version 240.
  b.u8(uint8_t(version + 1)).descriptor(version, 2, "inj", 1, 0, 1500, 2, "c", "V", 3, 0);
  // Markers exist only from version 220 on, as a one-byte count followed by the markers; each
  // marker's time is its frame over the 10000 rate written below.
  if (version >= 220) {
    b.u8(uint8_t(markers.size()));
    for (size_t i = 0; i < markers.size(); ++i)
      b.marker(0xF0CAA6, int32_t(i + 1), markers[i], markers[i] / 10000.0, "m" + std::to_string(i + 1));
  }
  b.i32(framesPerBlock).i32(int32_t(frameCount));
  // Above version 100 a single rate of 10000 comes before all samples. Otherwise every block of
  // framesPerBlock frames carries its own rate prefix, taken from `rates` and falling back to
  // 10000 once `rates` runs out.
  if (version > 100) {
    b.i32(10000);
    for (uint32_t f = 0; f < frameCount; ++f) b.u8(sampleAt(f, 0));
  } else {
    // With version 0, 25 frames, 10 per block and rates {1000, 2000, 3000}, this writes blocks of
    // 10, 10 and 5 frames with prefixes 1000, 2000 and 3000.
    for (uint32_t first = 0, block = 0; first < frameCount; first += uint32_t(framesPerBlock), ++block) {
      b.i32(block < rates.size() ? rates[block] : 10000);
      // The min cuts the last block short when frameCount is not a whole number of blocks.
      for (uint32_t f = first; f < std::min<uint32_t>(frameCount, first + uint32_t(framesPerBlock)); ++f)
        b.u8(sampleAt(f, 0));
    }
  }
  return b.bytes;
}

}  // namespace

// The cases trace the rule. Markers lift versions 0, 200 and 210 to 240. 230, 250 and 251 come
// down to 240 while nine or fewer channels fit. Ten channels at 240, or eleven at 200, move to
// 250. Versions 0 and 100 keep their number even with 100 channels. Version 0 with markers and ten
// channels goes straight to 250.
TEST(SaveRecording, VersionRule) {
  struct Case {
    int source;
    bool markers;
    size_t channels;
    int saved;
  } cases[] = {{0, false, 1, 0},      {100, false, 8, 100},  {200, false, 1, 200},  {0, true, 1, 240},
               {200, true, 1, 240},   {210, false, 1, 240},  {230, true, 1, 240},   {240, false, 1, 240},
               {251, false, 1, 240},  {250, true, 1, 240},   {240, false, 9, 240},  {240, false, 10, 250},
               {251, true, 255, 250}, {0, false, 100, 0},    {100, false, 100, 100}, {200, false, 10, 200},
               {200, false, 11, 250}, {0, true, 10, 250}};
  for (const auto& c : cases)
    EXPECT_EQ(savedVersion(c.source, c.markers, c.channels), c.saved) << c.source << " " << c.channels;
}

// Every head form the writer picks must read back as the same version and
// channels; what no head form holds is refused before any file is made.
TEST(SaveRecording, HeadFormFollowsTheChannelCount) {
  TempDir dir;
  struct Case {
    int sourceVersion;
    int channels;
    bool markers;
    int savedVersion;  // -1: refused
  } cases[] = {
      {240, 9, false, 240}, {250, 10, false, 250}, {250, 12, true, 250}, {250, 255, false, 250},
      {0, 100, false, 0},   {200, 10, false, 200}, {250, 0, false, -1},  {0, 0, false, -1},
  };
  for (const auto& c : cases) {
    const std::string what = std::to_string(c.sourceVersion) + "/" + std::to_string(c.channels);
    RecordingSpec spec;
    spec.version = c.sourceVersion;
    // Every channel gets id 1; zero channels leaves the list empty, which is what the refused
    // cases rely on.
    spec.ids.assign(size_t(c.channels), 1);
    spec.frames = 30;
    if (c.markers) spec.markers = {3, 20};
    const std::string source = dir.file("src.osd"), saved = dir.file("saved.osd");
    writeBytes(source, buildRecording(spec));
    // Removing the previous iteration's output keeps the exists check in a refused case from
    // seeing a file that an earlier case wrote.
    std::filesystem::remove(saved);
    OscModel model;
    model.readRecording(source, kShowRecording);
    // A refusal must throw SourceRecordingError before anything is created, so no saved.osd may
    // appear.
    if (c.savedVersion < 0) {
      EXPECT_THROW(model.writeRecording(saved, false, 0, 0), SourceRecordingError) << what;
      EXPECT_FALSE(std::filesystem::exists(saved)) << what;
      continue;
    }
    model.writeRecording(saved, false, 0, 0);
    OscModel back;
    back.readRecording(saved, kShowRecording);
    EXPECT_EQ(back.store.version(), c.savedVersion) << what;
    EXPECT_EQ(back.storedChannelCount, c.channels) << what;
    EXPECT_EQ(back.filelen, 30u) << what;
    EXPECT_EQ(back.Markers.size(), c.markers ? 2u : 0u) << what;
    // The last sample of the last channel is checked, so a wrong channel count or a wrong frame
    // stride would pick a different byte.
    EXPECT_EQ(back.rawSample(29, c.channels - 1), specByte(29, c.channels - 1)) << what;
  }

  // Channel-set files: past ten channels the head byte cannot count them.
  for (size_t count : {size_t(10), size_t(11), size_t(255)}) {
    std::vector<ChannelDescriptor> channels(count);
    // Ids cycle through 1..8, so 255 channels reuse ids.
    for (size_t k = 0; k < count; ++k) channels[k].id = uint8_t(k % 8 + 1);
    writeChannelSetFile(dir.file("set.osc"), channels, 100000);
    OscModel model;
    model.readRecording(dir.file("set.osc"), kHeaderOnly);
    EXPECT_TRUE(model.store.header().channelSetOnly) << count;
    EXPECT_EQ(model.channelCount(), int(count));
  }
  // Only the two refused writes below are left to create set.osc, so the final exists check can
  // tell whether either of them wrote anything.
  std::filesystem::remove(dir.file("set.osc"));
  // Both an empty channel list and 256 channels are refused with RecordingError.
  EXPECT_THROW(writeChannelSetFile(dir.file("set.osc"), {}, 100000), RecordingError);
  EXPECT_THROW(writeChannelSetFile(dir.file("set.osc"), std::vector<ChannelDescriptor>(256), 100000),
               RecordingError);
  EXPECT_FALSE(std::filesystem::exists(dir.file("set.osc")));
}

// The source has 5000 frames and markers at 1000, 1500, 3000 and 4000. The range 1000..3000 gives
// 2000 frames. The markers at 1000 and 3000 lie on the bounds and are dropped, so only 1500
// survives.
TEST(SaveRecording, RangeKeepsMarkersStrictlyInsideAndMovesThem) {
  TempDir dir;
  writeBytes(dir.file("src.osd"), recording(240, 5000, {1000, 1500, 3000, 4000}));
  OscModel model;
  model.readRecording(dir.file("src.osd"), kShowRecording);
  model.writeRecording(dir.file("part.osd"), false, 3000, 1000);  // order does not matter

  OscModel part;
  part.readRecording(dir.file("part.osd"), kShowRecording);
  EXPECT_EQ(part.store.version(), 240);
  EXPECT_EQ(part.filelen, 2000u);
  ASSERT_EQ(part.Markers.size(), 1u);
  // 1500 - 1000 moves the marker to frame 500, and 500 / 10000 gives the time of 0.05.
  EXPECT_EQ(part.Markers[0]->position, 500u);
  EXPECT_DOUBLE_EQ(part.Markers[0]->time, 0.05);  // its frame over the rate
  EXPECT_EQ(part.Markers[0]->text, "m2");
  // Frame f of the part must be source frame f + 1000, checked at both ends of the range.
  for (uint64_t f : {0u, 1u, 999u, 1999u}) EXPECT_EQ(part.rawSample(f, 0), sampleAt(f + 1000, 0)) << f;
}

TEST(SaveRecording, WholeVersion0StaysVersion0WithItsBlockRates) {
  TempDir dir;
  const std::vector<uint8_t> source = recording(0, 25, {}, 10, {1000, 2000, 3000});
  writeBytes(dir.file("v0.osd"), source);
  OscModel model;
  model.readRecording(dir.file("v0.osd"), kShowRecording);
  model.writeRecording(dir.file("copy.osd"), false, 0, 0);
  // A whole version-0 copy must come out byte for byte the same, including every block's rate
  // prefix.
  EXPECT_EQ(readBytes(dir.file("copy.osd")), source);  // no type code, same prefixes

  // A stretch of it is cut into whole blocks again, each with the rate of
  // the block its first frame came from.
  model.writeRecording(dir.file("part.osd"), false, 15, 35);
  OscModel part;
  part.readRecording(dir.file("part.osd"), kShowRecording);
  EXPECT_EQ(part.store.version(), 0);
  // The range 15..35 is clamped to the 25 frames that exist, leaving frames 15..24, which is 10
  // frames.
  EXPECT_EQ(part.filelen, 10u);  // the recording ends at 25
  // Frame 15 lies in the second block (frames 10..19) of the source, whose rate is 2000, so the
  // single block of the part carries 2000.
  EXPECT_EQ(part.store.blockRatePrefix(0), 2000);
  for (uint64_t f = 0; f < 10; ++f) EXPECT_EQ(part.rawSample(f, 0), sampleAt(f + 15, 0));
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
  model.readRecording(dir.file("c.osd"), kShowRecording);
  // 200010 - 99990 gives 100020 frames, and the copy is written without compression at the
  // source's 50000 rate.
  model.writeRecording(dir.file("u.osd"), false, 99990, 200010);
  OscModel saved;
  saved.readRecording(dir.file("u.osd"), kShowRecording);
  EXPECT_FALSE(saved.store.compressed());
  EXPECT_EQ(saved.filelen, 100020u);
  EXPECT_EQ(saved.freq(), 50000);
  // Frames 9 and 10 of the copy are source frames 99999 and 100000, which checks the stretch
  // across frame 100000 as well as both ends.
  for (uint64_t f : {0u, 9u, 10u, 100019u}) EXPECT_EQ(saved.rawSample(f, 0), sampleAt(f + 99990, 0)) << f;
}

TEST(SaveRecording, OverTheOpenFileReplacesItOnlyWhenDone) {
  TempDir dir;
  const std::string path = dir.file("same.osd");
  writeBytes(path, recording(240, 3000, {100}));
  OscModel model;
  model.readRecording(path, kShowRecording);
  // Frames 1000..2000 of the open file are saved over that same file; the marker at 100 lies
  // outside this range.
  model.writeRecording(path, false, 1000, 2000);
  // The shown recording still reads its own (old) frames.
  EXPECT_EQ(model.rawSample(2500, 0), sampleAt(2500, 0));
  OscModel reread;
  reread.readRecording(path, kShowRecording);
  EXPECT_EQ(reread.filelen, 1000u);
  EXPECT_EQ(reread.rawSample(0, 0), sampleAt(1000, 0));

  // A write that cannot finish leaves the target as it was.
  const std::vector<uint8_t> before = readBytes(path);
  // The target sits in a folder that does not exist, so the write fails.
  EXPECT_THROW(model.writeRecording(dir.file("missing/x.osd"), false, 0, 0), RecordingError);
  EXPECT_EQ(readBytes(path), before);
  // The folder must still hold only same.osd, so the failed write left no partial file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(SaveRecording, SpikeFilterOption) {
  TempDir dir;
  RecBytes b;
  // A hand-built head: version 240 with one channel, no markers, 100 frames per block, 8 frames
  // and rate 1000, followed by the eight samples below.
  b.u8(241).descriptor(240, 1, "c", 1, 0, 1500, 9, "").u8(0).i32(100).i32(8).i32(1000);
  // Frame 2 is a lone spike of 250 among values of 100.
  b.raw({100, 100, 250, 100, 100, 100, 100, 100});
  writeBytes(dir.file("s.osd"), b.bytes);
  OscModel model;
  model.readRecording(dir.file("s.osd"), kShowRecording);
  model.writeRecording(dir.file("plain.osd"), false, 0, 0, true);  // threshold 0: nothing to do
  model.setFilter(1, 30);
  model.writeRecording(dir.file("filtered.osd"), false, 0, 0, true);
  // The eight samples end the file, so size - 8 is frame 0 and size - 6 is frame 2, the spike.
  EXPECT_EQ(readBytes(dir.file("plain.osd")).back(), 100);
  std::vector<uint8_t> plain = readBytes(dir.file("plain.osd"));
  std::vector<uint8_t> filtered = readBytes(dir.file("filtered.osd"));
  EXPECT_EQ(plain[plain.size() - 6], 250);
  EXPECT_EQ(filtered[filtered.size() - 6], 100);
  // Filtering applies only to what is saved. The model keeps the raw 250 and gives 100 only when
  // the filtered flag is passed.
  EXPECT_EQ(model.rawSample(2, 0), 250);  // the shown recording is untouched
  EXPECT_EQ(model.rawSample(2, 0, true), 100);
}

TEST(TextExport, NumberFormatsAndHeaderLines) {
  TempDir dir;
  RecBytes b;
  b.u8(242).descriptor(240, 1, "a", 1, 0, 1500, 9, "").descriptor(240, 2, "b", 0, -100, 100, 9, "");
  // No markers, 100 frames per block, 25 frames, and a total rate of 20.
  b.u8(0).i32(100).i32(25).i32(20);  // 10 frames per second per channel
  // Channel a gets bytes 0, 10, 20, ... and channel b always gets 255.
  for (int f = 0; f < 25; ++f) b.u8(uint8_t(f * 10)).u8(255);
  writeBytes(dir.file("t.osd"), b.bytes);
  OscModel model;
  model.readRecording(dir.file("t.osd"), kShowRecording);
  // Only channel b gets the three-decimal format; channel a keeps the two-decimal default seen in
  // "15.00".
  model.channelAt(1)->UnitsRec->ValueFormat = "0.000";
  model.writeRecording(dir.file("t.txt"), true, 0, 0);
  std::vector<uint8_t> bytes = readBytes(dir.file("t.txt"));
  const std::string text(bytes.begin(), bytes.end());
  // Each line ends in CRLF, and every value is followed by a space, including the last one.
  const std::string head = "chcnt=2\r\nfreq=10\r\n15.00 -1.000 \r\n14.41 -1.000 \r\n13.82 -1.000 \r\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  // Two header lines plus one line per frame gives 27 line ends.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + 25);
}

// Every frame from the first to the last, one line each, however the
// recording's length compares with a screen and however it is stored.
TEST(TextExport, EveryFrameFromTheFirstToTheLast) {
  TempDir dir;
  struct Case {
    const char* what;
    int version;
    uint32_t frames;
    int32_t rate;
    int32_t framesPerBlock;
    bool compressed;
  } cases[] = {
      {"shorter than a screen", 240, 500, 1000, 100000, false},
      {"several screens", 240, 5000, 1000, 100000, false},
      {"empty", 240, 0, 1000, 100000, false},
      {"blocks with rate prefixes", 0, 25, 10, 10, false},
      {"compressed, three blocks", 240, 230000, 50000, 100000, true},
  };
  for (const auto& c : cases) {
    RecordingSpec spec;
    spec.version = c.version;
    spec.ids = {1, 2};
    spec.frames = c.frames;
    spec.ratePerChannel = c.rate;
    spec.framesPerBlock = c.framesPerBlock;
    writeBytes(dir.file("r.osd"), buildRecording(spec));
    OscModel model;
    model.readRecording(dir.file("r.osd"), kShowRecording);
    if (c.compressed) {
      // The compressed case saves a compressed copy and reopens it, so the export reads from a
      // compressed store.
      model.writeCompressedRecording(dir.file("z.osd"));
      model.readRecording(dir.file("z.osd"), kShowRecording);
      ASSERT_TRUE(model.store.compressed());
    }
    model.writeRecording(dir.file("r.txt"), true, 0, 0);
    std::vector<uint8_t> bytes = readBytes(dir.file("r.txt"));
    std::vector<std::string> lines;
    std::string line;
    // Lines are split at LF with CR dropped. Text after the last LF is never pushed, so an
    // unterminated last line would make the count fail.
    for (uint8_t ch : bytes) {
      if (ch == '\n') {
        lines.push_back(line);
        line.clear();
      } else if (ch != '\r') {
        line += char(ch);
      }
    }
    // ASSERT rather than EXPECT, because the checks below index `lines` by frame.
    ASSERT_EQ(lines.size(), 2 + size_t(c.frames)) << c.what;
    EXPECT_EQ(lines[0], "chcnt=2") << c.what;
    // The header's freq is the rate per channel, not the total.
    EXPECT_EQ(lines[1], "freq=" + std::to_string(c.rate)) << c.what;
    auto expectedLine = [](uint64_t f) {
      std::string text;
      // Both channels were built with min 0 and max 1500 and formatted as "0.00", with a trailing
      // space after each value.
      for (int k = 0; k < 2; ++k) text += formatFloat("0.00", double(valueOfRaw(specByte(f, k), 0, 1500))) + " ";
      return text;
    };
    // An empty recording has no frame to check, and frames - 1 would wrap.
    if (c.frames == 0) continue;
    for (uint64_t f : {uint64_t(0), uint64_t(c.frames / 2), uint64_t(c.frames) - 1})
      EXPECT_EQ(lines[2 + f], expectedLine(f)) << c.what << ", frame " << f;
  }
}

TEST(SaveRecording, RangePastTheEndIsClampedAndKeepsOnlyMarkersInside) {
  TempDir dir;
  RecordingSpec spec;
  spec.frames = 5000;
  spec.markers = {1000, 4200, 4999};
  writeBytes(dir.file("src.osd"), buildRecording(spec));
  OscModel model;
  model.readRecording(dir.file("src.osd"), kShowRecording);

  // The range end 9000 is clamped to 5000, leaving frames 4000..4999, which is 1000 frames.
  model.writeRecording(dir.file("tail.osd"), false, 4000, 9000);
  OscModel tail;
  tail.readRecording(dir.file("tail.osd"), kShowRecording);
  EXPECT_EQ(tail.filelen, 1000u);
  ASSERT_EQ(tail.Markers.size(), 2u);
  EXPECT_EQ(tail.Markers[0]->position, 200u);
  // 4200 and 4999 become 200 and 999. 4999 is kept because it is below the clamped end of 5000;
  // the marker at 1000 lies before the range.
  EXPECT_EQ(tail.Markers[1]->position, 999u);

  // Nothing of the recording lies in the range: refused, nothing written.
  EXPECT_THROW(model.writeRecording(dir.file("none.osd"), false, 6000, 9000), SourceRecordingError);
  EXPECT_FALSE(std::filesystem::exists(dir.file("none.osd")));
}

TEST(SaveRecording, MoreMarkersThanAFileHoldsKeepsTheFirst255AndSaysSoFirst) {
  TempDir dir;
  RecordingSpec spec;
  spec.frames = 1000;
  writeBytes(dir.file("src.osd"), buildRecording(spec));
  OscModel model;
  model.readRecording(dir.file("src.osd"), kShowRecording);
  // The markers go from 999 down to 999 - 299 * 3 = 102, added latest first.
  for (uint32_t i = 0; i < 300; ++i) model.addTimeMarker(999 - i * 3);  // latest first
  std::vector<std::string> messages;
  // Starting at true means the false check below passes only if the callback really ran and found
  // no file at that moment.
  bool writtenWhenTold = true;
  model.onmessage = [&](const std::string& text) {
    messages.push_back(text);
    writtenWhenTold = std::filesystem::exists(dir.file("out.osd"));
  };
  model.writeRecording(dir.file("out.osd"), false, 0, 0);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("255"), std::string::npos);
  // 300 markers minus the 255 a file holds leaves 45 dropped.
  EXPECT_NE(messages[0].find("45"), std::string::npos);
  // The message must come before the output file exists.
  EXPECT_FALSE(writtenWhenTold);

  OscModel saved;
  saved.readRecording(dir.file("out.osd"), kShowRecording);
  ASSERT_EQ(saved.Markers.size(), 255u);
  uint32_t last = 0;
  for (const auto& m : saved.Markers) last = std::max(last, m->position);
  // The kept markers are the 255 earliest by position, not the first added, so the highest
  // remaining is 999 - 45 * 3 = 864.
  EXPECT_EQ(last, 999u - 45 * 3);  // the 45 latest were left out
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
  // The two descriptor terms differ by the name "A" (2 against 1) and the comment "note" (5
  // against 1). The file ends with 1 + 4 bytes and holds no samples.
  EXPECT_EQ(bytes.size(), 1u + (1 + 2 + 1 + 12 + 1) + (1 + 1 + 1 + 12 + 5) + 1 + 4);

  OscModel model;
  model.readRecording(dir.file("set.osc"), kHeaderOnly);
  EXPECT_TRUE(model.store.header().channelSetOnly);
  // idList joins the stored channel ids in order, separated by commas.
  EXPECT_EQ(model.idList(), "1,5");
  EXPECT_EQ(model.channelAt(0)->TypeCode, 7);
  EXPECT_EQ(model.channelAt(1)->Comment, "note");
  EXPECT_EQ(model.filelen, 0u);
}
