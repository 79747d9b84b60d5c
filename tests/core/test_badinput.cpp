// Damaged and hostile recordings: a clear message or a documented outcome,
// never a crash, a hang or a read out of bounds.
#include <gtest/gtest.h>

#include <filesystem>

#include "recording/compressedwriter.h"
#include "recording/lh5.h"
#include "view/oscmodel.h"
#include "recording/recerror.h"
#include "tests/support/recbytes.h"
#include "tests/support/tempdir.h"

namespace {

// Opens the bytes as a recording; returns the error message or "" when it
// opened.
std::string openError(const TempDir& dir, const std::vector<uint8_t>& bytes, OscModel& model) {
  // Every call writes to the same "bad.osd", so each case overwrites the bytes of the case before
  // it.
  const std::string path = dir.file("bad.osd");
  writeBytes(path, bytes);
  try {
    model.readRecording(path, kShowRecording);
  } catch (const RecordingError& e) {
    // Checked only when loading throws: a refused file must leave the model with no channels,
    // whatever was parsed before the failure.
    EXPECT_EQ(model.channelCount(), 0) << "a failed load leaves the view empty";
    return e.what();
  }
  // Callers tell an opened file from a refused one by the empty string alone.
  return "";
}

// Builds a small complete recording with two channel descriptors, one marker, and then the fixed
// tail that the cut test counts back through.
std::vector<uint8_t> validVersion240() {
  RecBytes b;
  b.u8(242).descriptor(240, 1, "one", 1, 0, 1500, 8, "c1", "kV", 1);
  b.descriptor(240, 2, "two", 0, 0, 320, 2, "c2", "V", 1);
  b.u8(1).marker(0xFF, 1, 3, 0.0003, "marker text");
  // The tail is samples per block (100000), a length of 10 frames and a total rate of 20000, each
  // four bytes, then 20 sample bytes, which are 10 frames of 2 channels.
  b.i32(100000).i32(10).i32(20000).fill(20, 77);
  return b.bytes;
}

// Writes a two-channel compressed recording of 150000 frames to "good.osd" and returns its bytes;
// the file stays on disk, and later tests open it with a SampleStore to learn its layout.
std::vector<uint8_t> validCompressed(const TempDir& dir) {
  CompressedRecordingWriter::Setup setup;
  setup.channels.resize(2);
  setup.channels[0].id = 1;
  setup.channels[1].id = 2;
  setup.totalRate = 20000;
  setup.frameCount = 150000;
  CompressedRecordingWriter writer(dir.file("good.osd"), setup);
  std::vector<uint8_t> data(300000);
  // Byte i is (i * 7) mod 256, so channel c of frame f is byte 2f + c; channel 0 of frame 10 is
  // byte 20, which holds 140.
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7);
  writer.appendFrames(data.data(), data.size());
  writer.finish();
  return readBytes(dir.file("good.osd"));
}

}  // namespace

TEST(BadInput, CutAnywhereInTheHeader) {
  TempDir dir;
  const std::vector<uint8_t> full = validVersion240();
  // Counts back from the end over the 20 sample bytes, the 4-byte total rate and the 4-byte
  // length.
  const size_t samplesPerBlockEnd = full.size() - 20 - 4 - 4;  // after the samples-per-block field
  for (size_t size = 1; size < full.size(); ++size) {
    OscModel model;
    std::string error = openError(dir, std::vector<uint8_t>(full.begin(), full.begin() + long(size)), model);
    // Any cut before samples per block is complete must be refused.
    if (size < samplesPerBlockEnd) {
      EXPECT_NE(error, "") << "cut at " << size;
    } else if (size == samplesPerBlockEnd) {
      EXPECT_EQ(error, "") << "a channel-set file";
      EXPECT_TRUE(model.store.header().channelSetOnly);
    } else if (size >= samplesPerBlockEnd + 4 && error.empty()) {
      // The bytes after length and rate are split over two channels: a cut 12 bytes past
      // samplesPerBlockEnd leaves 4 sample bytes, so at most 2 frames.
      EXPECT_LE(model.filelen, (size - (samplesPerBlockEnd + 8)) / 2) << "no frames beyond the data";
    }
  }
}

TEST(BadInput, CutAnywhereInACompressedFile) {
  TempDir dir;
  const std::vector<uint8_t> full = validCompressed(dir);
  // One-byte steps over the first 200 sizes cover the header byte by byte; beyond that, every
  // 997th size samples the compressed body.
  for (size_t size = 1; size < full.size(); size += (size < 200 ? 1 : 997)) {
    OscModel model;
    std::string error = openError(dir, std::vector<uint8_t>(full.begin(), full.begin() + long(size)), model);
    // A refused prefix is an accepted outcome; only prefixes that opened are walked.
    if (!error.empty()) continue;
    // Whatever opened must read without crashing; damaged blocks throw.
    for (uint64_t f = 0; f < model.filelen; f += 20000) {
      try {
        model.rawSample(f, 1);
      } catch (const ECorruptFile&) {
      }
    }
    // Reads display blocks from frame 0 until the store returns zero or less, walking the whole
    // recording.
    model.seekToFrame(0);
    while (model.store.readNextDisplayBlock() > 0) {
    }
  }
}

TEST(BadInput, HostileHeaderFields) {
  TempDir dir;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool opens;
  };
  std::vector<Case> cases;
  cases.push_back({"empty file", {}, false});
  cases.push_back({"samples per block 0",
                   RecBytes().u8(1).descriptor(0, 1, "a", 1, 0, 0, 0, "").i32(0).i32(10).i32(1000).fill(10, 1).bytes,
                   false});
  cases.push_back({"samples per block absurd",
                   RecBytes().u8(2).descriptor(0, 1, "a", 1, 0, 0, 0, "").descriptor(0, 2, "b", 1, 0, 0, 0, "")
                       .i32(0x7FFFFFFF).i32(10).i32(1000).fill(20, 1).bytes,
                   false});
  cases.push_back({"total rate 0",
                   RecBytes().u8(241).descriptor(240, 1, "a", 1, 0, 0, 9, "").u8(0).i32(100).i32(10).i32(0)
                       .fill(10, 1).bytes,
                   false});
  cases.push_back({"negative total rate",
                   RecBytes().u8(241).descriptor(240, 1, "a", 1, 0, 0, 9, "").u8(0).i32(100).i32(10).i32(-5)
                       .fill(10, 1).bytes,
                   false});
  // Channel id 0 does not make the file fail: it must still open.
  cases.push_back({"channel id outside the inputs",
                   RecBytes().u8(241).descriptor(240, 0, "a", 1, 0, 0, 9, "").u8(0).i32(100).i32(1).i32(10)
                       .fill(1, 1).bytes,
                   true});
  // A length field far beyond the end of the file must be refused, not read.
  cases.push_back({"attachment longer than the file",
                   RecBytes().u8(250).i32(0).u8(1).i32(0x7FFFFFFF).bytes, false});
  cases.push_back({"marker text longer than the file",
                   RecBytes().u8(241).descriptor(240, 1, "a", 1, 0, 0, 9, "").u8(1).i32(0).i32(0).i32(1).i32(0)
                       .f64(0).u8(0).i32(0x7FFFFFF0).bytes,
                   false});
  cases.push_back({"block count absurd",
                   RecBytes().u8(251).i32(251).u8(1).i32(0).descriptor(251, 1, "a", 1, 0, 0, 9, "").u8(0)
                       .i32(100000).i32(10).i32(1000).i32(0x7FFFFFFE).bytes,
                   false});
  cases.push_back({"block count negative",
                   RecBytes().u8(251).i32(251).u8(1).i32(0).descriptor(251, 1, "a", 1, 0, 0, 9, "").u8(0)
                       .i32(100000).i32(10).i32(1000).i32(-3).bytes,
                   false});
  // A file with no channel descriptors but a nonzero length still opens.
  cases.push_back({"no channels, some length", RecBytes().u8(250).i32(0).u8(0).i32(0).u8(0).i32(100).i32(50)
                                                   .i32(1000).bytes,
                   true});
  cases.push_back({"a hundred channels",
                   [] {
                     RecBytes b;
                     b.u8(100);
                     // A hundred descriptors whose ids cycle from 1 to 8, so each id is shared by
                     // many channels.
                     for (int k = 0; k < 100; ++k) b.descriptor(0, uint8_t(k % 8 + 1), "c", 1, 0, 0, 0, "");
                     // 2000 length bytes over 100 channels give 20 frames; the two runs of 1000
                     // bytes of 9 supply their samples.
                     b.i32(10).i32(2000).i32(500).fill(1000, 9).i32(500).fill(1000, 9);  // length in bytes
                     return b.bytes;
                   }(),
                   true});
  for (const auto& c : cases) {
    OscModel model;
    std::string error = openError(dir, c.bytes, model);
    EXPECT_EQ(error.empty(), c.opens) << c.what << ": " << error;
  }
  // Reopens the last case, which must stay the hundred-channel one, to inspect what it loaded.
  OscModel model;
  openError(dir, cases.back().bytes, model);
  EXPECT_EQ(model.channelCount(), 100);
  EXPECT_EQ(model.filelen, 20u);
  EXPECT_GE(model.BaseY.size(), 100u);
  // The last frame of the last channel reads the fill value 9.
  EXPECT_EQ(model.rawSample(19, 99), 9);
}

TEST(BadInput, LengthLargerThanTheData) {
  TempDir dir;
  OscModel model;
  RecBytes b;
  // One channel claiming 1000000 frames, with only 300 sample bytes after the header.
  b.u8(241).descriptor(240, 1, "a", 1, 0, 1500, 9, "").u8(0).i32(100).i32(1000000).i32(1000).fill(300, 5);
  EXPECT_EQ(openError(dir, b.bytes, model), "");
  // The length shrinks to the 300 frames the bytes actually hold.
  EXPECT_EQ(model.filelen, 300u);
  EXPECT_EQ(model.rawSample(299, 0), 5);
  // A frame beyond the kept length reads 0 instead of throwing.
  EXPECT_EQ(model.rawSample(5000, 0), 0);
}

TEST(BadInput, BlockIndexEntriesOutsideTheFile) {
  TempDir dir;
  std::vector<uint8_t> bytes = validCompressed(dir);
  SampleStore probe;
  // Opening the intact file gives where the data starts and how many index entries come before it.
  probe.open(dir.file("good.osd"), false);
  // Index entries start 4 bytes after the total rate; entry k is 12 bytes.
  const size_t indexStart = size_t(probe.header().dataStart) - 12 * probe.header().blockIndex.size();
  // Takes the file by value and returns a copy whose given index entry holds the 8-byte position
  // and the 4-byte size.
  auto patch = [&](std::vector<uint8_t> b, size_t entry, int64_t position, int32_t size) {
    RecBytes field;
    field.i64(position).i32(size);
    std::copy(field.bytes.begin(), field.bytes.end(), b.begin() + long(indexStart + 12 * entry));
    return b;
  };
  // Entries that point outside the data area or the file are damaged
  // entries, not a file cut short: the block is reported when it is read.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"absurd size", patch(bytes, 1, 100, 0x7FFFFFFF)},
      {"negative position", patch(bytes, 1, -5000, 100)},
      {"smaller than a length field", patch(bytes, 1, 100, 2)},
  };
  for (const auto& c : cases) {
    OscModel model;
    std::vector<std::string> messages;
    model.onmessage = [&](const std::string& m) { messages.push_back(m); };
    ASSERT_EQ(openError(dir, c.bytes, model), "") << c.what;
    // The length still counts the frames of the damaged block.
    EXPECT_EQ(model.filelen, 150000u) << c.what;
    // Frame 10 lies in the first, intact block: data byte 20, which holds 20 * 7.
    EXPECT_EQ(model.rawSample(10, 0), uint8_t(20 * 7)) << c.what;
    // Frame 100000 lies in the patched second block, so reading it throws.
    EXPECT_THROW(model.rawSample(100000, 0), ECorruptFile) << c.what;
    model.seekToFrame(0);
    // The walk must finish without throwing even though it passes the damaged block.
    while (model.store.readNextDisplayBlock() > 0) {
    }
    // Across the open, the direct read and the walk, the damaged block is reported exactly once.
    EXPECT_EQ(messages.size(), 1u) << c.what;
  }
}

// A file cut short keeps what lies before the cut: its length becomes the
// frames still there, it says so once on opening, and what is left reads,
// saves and compresses like any recording.
TEST(BadInput, RecordingCutShortKeepsWhatIsLeft) {
  TempDir dir;
  const std::vector<uint8_t> compressed = validCompressed(dir);  // 2 channels, 150000 frames, 2 blocks
  SampleStore probe;
  probe.open(dir.file("good.osd"), false);
  // Byte offset where the second compressed unit begins, taken from the intact file's index.
  const size_t secondUnit = size_t(probe.header().blockIndex[1].filePosition);
  RecordingSpec spec;
  spec.ids = {1, 2};
  spec.frames = 3000;
  // An uncompressed recording of 2 channels and 3000 frames, which is 6000 sample bytes.
  const std::vector<uint8_t> plain = buildRecording(spec);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    uint32_t framesLeft;
  } cases[] = {
      {"compressed, cut inside the last unit",
       std::vector<uint8_t>(compressed.begin(), compressed.begin() + long(secondUnit + 20)), 100000},
      {"compressed, cut where the last unit begins",
       std::vector<uint8_t>(compressed.begin(), compressed.begin() + long(secondUnit)), 100000},
      {"compressed, the last unit pointing past the end", [&] {
         std::vector<uint8_t> b = compressed;
         // The last index entry, the second one, is the 12 bytes just before dataStart.
         const size_t entry = size_t(probe.header().dataStart) - 12;
         RecBytes field;
         // Points that unit 10 bytes before the end with a size of 1000, so it runs past the file.
         field.i64(int64_t(b.size()) - 10).i32(1000);
         std::copy(field.bytes.begin(), field.bytes.end(), b.begin() + long(entry));
         return b;
       }(), 100000},
      {"uncompressed, cut mid-frame", std::vector<uint8_t>(plain.begin(), plain.end() - 1001), 2499},
  };
  for (const auto& c : cases) {
    OscModel model;
    std::vector<std::string> messages;
    model.onmessage = [&](const std::string& m) { messages.push_back(m); };
    ASSERT_EQ(openError(dir, c.bytes, model), "") << c.what;
    EXPECT_EQ(model.filelen, c.framesLeft) << c.what;
    ASSERT_EQ(messages.size(), 1u) << c.what;
    // The message must be exactly what cutRecordingMessage builds from the frames kept and the
    // length the header claimed.
    EXPECT_EQ(messages[0], cutRecordingMessage(c.framesLeft, model.store.claimedLength())) << c.what;
    EXPECT_GT(model.store.claimedLength(), c.framesLeft) << c.what;

    const uint64_t last = c.framesLeft - 1;
    // Kept so it can be compared with the same sample read back from each saved copy.
    const uint8_t lastByte = model.rawSample(last, 1);
    EXPECT_EQ(model.rawSample(c.framesLeft, 1), 0) << c.what << ": past the end reads 0";
    model.seekToFrame(0);
    int64_t bytes = 0;
    // Sums the bytes of every display block; two channels give 2 bytes per frame, so 2499 frames
    // give 4998.
    for (int64_t got; (got = model.store.readNextDisplayBlock()) > 0;) bytes += got;
    EXPECT_EQ(bytes, int64_t(c.framesLeft) * 2) << c.what;

    // Saves the kept frames plain, compressed and as text; the first two are reopened below.
    model.writeRecording(dir.file("saved.osd"), false, 0, 0);
    model.writeCompressedRecording(dir.file("packed.osd"));
    model.writeRecording(dir.file("text.txt"), true, 0, 0);
    for (const char* copy : {"saved.osd", "packed.osd"}) {
      OscModel back;
      // The copies are whole recordings, so any message while reopening them fails the test.
      back.onmessage = [&](const std::string& m) { ADD_FAILURE() << copy << ": " << m; };
      back.readRecording(dir.file(copy), kShowRecording);
      EXPECT_EQ(back.filelen, c.framesLeft) << c.what << ", " << copy;
      EXPECT_EQ(back.rawSample(last, 1), lastByte) << c.what << ", " << copy;
    }
    const std::vector<uint8_t> text = readBytes(dir.file("text.txt"));
    // The text export has one line per frame plus two more.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + c.framesLeft) << c.what;
  }
}

// Inputs the reader fuzzer once failed on: each must open or be refused, and
// walking whatever opened must not fail.
TEST(BadInput, FuzzerFindingsStayFixed) {
  // KORVID_TEST_DATA is a macro naming the test data folder; each file in this subfolder is one
  // input.
  const std::filesystem::path folder = std::filesystem::path(KORVID_TEST_DATA) / "recording-crashes";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    ++files;
    OscModel model;
    try {
      model.readRecording(entry.path().string(), kShowRecording);
      model.seekToFrame(0);
      while (model.store.readNextDisplayBlock() > 0) {
      }
      // Samples every 997th frame of each stored channel.
      for (uint64_t f = 0; f < model.filelen; f += 997)
        for (int k = 0; k < model.storedChannelCount; ++k) model.rawSample(f, k, true);
    } catch (const RecordingError&) {
    } catch (const ECorruptFile&) {
    }
  }
  // Fails on an empty folder, so the loop cannot pass without checking anything.
  EXPECT_GT(files, 0);
}
