// Writes a handful of small recordings of different versions as the first
// corpus of the reader fuzzer.
#include <string>

#include "recording/compressedwriter.h"
#include "tests/support/recbytes.h"
#include "tests/support/tempdir.h"

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  const std::string dir = argv[1];
  for (int version : {0, 100, 200, 230, 240}) {
    RecBytes b;
    b.u8(uint8_t(version + 2));
    b.descriptor(version, 1, "a", 1, -100, 100, 8, "c").descriptor(version, 2, "b", 0, 0, 500, 14, "");
    if (version >= 220) b.u8(1).marker(0xFF, 1, 3, 0.1, "m");
    b.i32(16).i32(40);
    if (version > 100) b.i32(2000);
    for (int block = 0; block < 3; ++block) {
      if (version <= 100) b.i32(1000 + block);
      for (int i = 0; i < 32; ++i) b.u8(uint8_t(i * 37 + block));
    }
    writeBytes(dir + "/v" + std::to_string(version) + ".osd", b.bytes);
  }
  // Ids outside the input lines, range codes without limits of their own,
  // more channels than a head byte counts.
  RecordingSpec odd;
  odd.version = 0;
  odd.ids = {0, 9, 2};
  odd.rangeCodes = {5, 1, 7};
  odd.frames = 40;
  odd.framesPerBlock = 16;
  writeBytes(dir + "/odd-v0.osd", buildRecording(odd));
  odd.version = 250;
  odd.ids = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 255, 0};
  odd.markers = {3, 30};
  writeBytes(dir + "/wide-v250.osd", buildRecording(odd));

  CompressedRecordingWriter::Setup setup;
  setup.channels.resize(2);
  setup.channels[0].id = 1;
  setup.channels[1].id = 2;
  setup.totalRate = 2000;
  setup.frameCount = 3000;
  CompressedRecordingWriter writer(dir + "/v251.osd", setup);
  std::vector<uint8_t> data(6000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t((i / 50) * 3);
  writer.appendFrames(data.data(), data.size());
  writer.finish();
  return 0;
}
