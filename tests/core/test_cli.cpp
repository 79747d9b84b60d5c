// korvid-cli end to end: its output formats, exit codes and error lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "recording/cp1251.h"
#include "recording/samplestore.h"
#include "tests/support/clirun.h"
#include "tests/support/recbytes.h"
#include "tests/support/tempdir.h"
#include "tests/support/typedrecording.h"

namespace {

// Builds a two-channel recording of five frames. Names, comments and units are stored as cp1251,
// which info has to turn back into UTF-8.
std::string smallRecording(const TempDir& dir) {
  RecBytes b;
  b.u8(242).descriptor(240, 1, cp1251::fromUtf8("Зажигание"), 1, -1500, 1500, 8, cp1251::fromUtf8("первый"),
                       cp1251::fromUtf8("кВ"), 2.5);
  b.descriptor(240, 2, "sync", 0, 0, 320, 7, "", "V", 0.5);
  // The marker's colour 0xF0CAA6 prints in decimal as 15780518, and its text holds a quote that
  // the JSON has to escape.
  b.u8(1).marker(0xF0CAA6, 1, 3, 0.0003, "m\"1");
  b.i32(100000).i32(5).i32(20000);
  // Five interleaved frames: channel 1 counts up from 0 and channel 2 counts down from 255, so
  // each printed pair shows which frame it came from (frame 3 prints as "3 252").
  b.raw({0, 255, 1, 254, 2, 253, 3, 252, 4, 251});
  const std::string path = dir.file("small.osd");
  writeBytes(path, b.bytes);
  return path;
}

}  // namespace

TEST(Cli, InfoPrintsTheHeaderAsJson) {
  TempDir dir;
  CliRun run = runCli(dir, "info " + smallRecording(dir));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The whole JSON is compared, including its one trailing newline, the UTF-8 names and the
  // escaped quote in the marker text.
  EXPECT_EQ(run.out,
            "{\"version\": 240, \"channels\": ["
            "{\"id\": 1, \"name\": \"Зажигание\", \"range\": 1, \"min\": -1500, \"max\": 1500, \"type\": 8, "
            "\"units\": \"кВ\", \"scale\": 2.5, \"trace_mode\": 0, \"comment\": \"первый\"}, "
            "{\"id\": 2, \"name\": \"sync\", \"range\": 0, \"min\": 0, \"max\": 320, \"type\": 7, "
            "\"units\": \"V\", \"scale\": 0.5, \"trace_mode\": 0, \"comment\": \"\"}], "
            "\"markers\": [{\"number\": 1, \"position\": 3, \"time\": 0.0003, \"color\": 15780518, "
            "\"text\": \"m\\\"1\"}], "
            "\"freq\": 10000, \"freq_div\": 1, \"filelen\": 5, \"samples_per_block\": 100000, "
            "\"compressed\": false, \"blocks\": 1}\n");
}

TEST(Cli, SamplesSaveAndCompressAgree) {
  TempDir dir;
  const std::string path = smallRecording(dir);
  CliRun samples = runCli(dir, "samples " + path + " --from 3 --count 5");
  ASSERT_EQ(samples.exitCode, 0) << samples.err;
  // --count 5 from frame 3 runs past the five frames, so only frames 3 and 4 print. Each line is
  // the frame, a colon, and the channel bytes in order.
  EXPECT_EQ(samples.out, "3: 3 252 \n4: 4 251 \n");

  ASSERT_EQ(runCli(dir, "compress " + path + " " + dir.file("c.osd")).exitCode, 0);
  EXPECT_NE(runCli(dir, "info " + dir.file("c.osd")).out.find("\"compressed\": true"), std::string::npos);
  // The compressed copy reports "compressed": true and reads back the same bytes frame for frame.
  EXPECT_EQ(runCli(dir, "samples " + dir.file("c.osd") + " --from 3 --count 5").out, samples.out);

  // --from 1 --to 4 keeps frames 1, 2 and 3, numbered again from 0 in the saved copy; asking for
  // nine frames prints the three there are.
  ASSERT_EQ(runCli(dir, "save " + dir.file("c.osd") + " " + dir.file("s.osd") + " --from 1 --to 4").exitCode, 0);
  EXPECT_EQ(runCli(dir, "samples " + dir.file("s.osd") + " --from 0 --count 9").out,
            "0: 1 254 \n1: 2 253 \n2: 3 252 \n");

  ASSERT_EQ(runCli(dir, "export-text " + path + " " + dir.file("t.txt")).exitCode, 0);
  std::vector<uint8_t> text = readBytes(dir.file("t.txt"));
  // The text export uses CRLF line ends; only its first 17 bytes are compared.
  EXPECT_EQ(std::string(text.begin(), text.begin() + 17), "chcnt=2\r\nfreq=100");
}

TEST(Cli, Lh5UnitRoundTrip) {
  TempDir dir;
  std::vector<uint8_t> data(30000);
  // The input is a repeatable 30000-byte stream, (i * i) >> 7 cut to one byte per position, and
  // decompressing must restore it exactly.
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t((i * i) >> 7);
  writeBytes(dir.file("in.bin"), data);
  ASSERT_EQ(runCli(dir, "lh5 compress " + dir.file("in.bin") + " " + dir.file("u.unit")).exitCode, 0);
  ASSERT_EQ(runCli(dir, "lh5 decompress " + dir.file("u.unit") + " " + dir.file("out.bin")).exitCode, 0);
  EXPECT_EQ(readBytes(dir.file("out.bin")), data);
  std::vector<uint8_t> unit = readBytes(dir.file("u.unit"));
  // The unit begins with the uncompressed length, 30000, in three little-endian bytes.
  EXPECT_EQ(unit[0] | (unit[1] << 8) | (unit[2] << 16), 30000);
}

TEST(Cli, FailuresGiveOneLineAndExitCode1) {
  TempDir dir;
  // Both files are read by the cases below, and every case is expected to fail.
  writeBytes(dir.file("cut.osd"), {248, 1, 3});
  writeBytes(dir.file("junk.unit"), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0});
  struct Case {
    std::string args;
    std::string errStart;
  } cases[] = {
      {"info " + dir.file("missing.osd"), "korvid-cli: " + dir.file("missing.osd") + ": "},
      {"info " + dir.file("cut.osd"), "korvid-cli: " + dir.file("cut.osd") + ": "},
      {"samples " + dir.file("cut.osd") + " --from x", "korvid-cli: samples: "},
      {"save " + smallRecording(dir) + " " + dir.file("nodir/o.osd"), "korvid-cli: " + dir.file("nodir/o.osd") + ": "},
      {"lh5 decompress " + dir.file("junk.unit") + " " + dir.file("o.bin"), "korvid-cli: " + dir.file("junk.unit") + ": "},
      {"info", "korvid-cli: info: usage"},
      {"frobnicate", "korvid-cli: frobnicate: "},
      {"info --bogus x", "korvid-cli: info: unknown option --bogus"},
      {"render " + smallRecording(dir) + " " + dir.file("o.png") + " --trace-mode -1",
       "korvid-cli: " + smallRecording(dir) + ": --trace-mode must be 0, 1 or 2"},
  };
  for (const auto& c : cases) {
    CliRun run = runCli(dir, c.args);
    // Every failure exits with 1 and starts with the tool name followed by what is at fault. A bad
    // option or command names the command; a bad input or output file names that file.
    EXPECT_EQ(run.exitCode, 1) << c.args;
    EXPECT_EQ(run.err.substr(0, c.errStart.size()), c.errStart) << c.args;
    // The whole message is exactly one line: stderr holds one newline.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.args << ": " << run.err;
  }
  // The failed decompression leaves no output file behind.
  EXPECT_FALSE(std::filesystem::exists(dir.file("o.bin")));
}

TEST(Cli, HelpForTheToolAndEveryCommand) {
  TempDir dir;
  CliRun tool = runCli(dir, "--help");
  EXPECT_EQ(tool.exitCode, 0);
  for (const char* command : {"info", "samples", "save", "export-text", "compress", "lh5", "function"}) {
    // The tool's help lists each command indented by two spaces and followed by a space.
    EXPECT_NE(tool.out.find(std::string("  ") + command + " "), std::string::npos) << command;
    CliRun help = runCli(dir, std::string(command) + " --help");
    EXPECT_EQ(help.exitCode, 0) << command;
    // Each command's own help exits 0 and starts with its usage line.
    EXPECT_EQ(help.out.rfind(std::string("Usage: korvid-cli ") + command, 0), 0u) << command;
  }
}

// A one-channel recording of 250000 frames compressed by the tool: blocks 0
// and 1 are full, block 2 holds 50000 frames.
static std::string packedRecording(const TempDir& dir) {
  RecordingSpec spec;
  spec.frames = 250000;
  writeBytes(dir.file("r.osd"), buildRecording(spec));
  const std::string packed = dir.file("packed.osd");
  EXPECT_EQ(runCli(dir, "compress " + dir.file("r.osd") + " " + packed).exitCode, 0);
  return packed;
}

// --from alone runs to the end, --to alone from the start; a stretch that
// holds no frame of the recording is refused and writes nothing.
TEST(Cli, SaveStretches) {
  TempDir dir;
  RecordingSpec spec;
  spec.frames = 5000;
  spec.markers = {0, 1000, 4500};
  const std::string path = dir.file("r.osd");
  // Frames 0..4999, with markers at frames 0, 1000 and 4500.
  writeBytes(path, buildRecording(spec));
  struct Case {
    std::string options;
    int exitCode;
    std::string filelen;  // as info prints it
    size_t markers;
    std::string firstFrame;  // as samples prints it
  } cases[] = {
      {"", 0, "5000", 3, "0: " + std::to_string(specByte(0, 0)) + " \n"},
      {"--from 4000", 0, "1000", 1, "0: " + std::to_string(specByte(4000, 0)) + " \n"},
      {"--to 1500", 0, "1500", 1, "0: " + std::to_string(specByte(0, 0)) + " \n"},
      {"--from 4000 --to 9000", 0, "1000", 1, "0: " + std::to_string(specByte(4000, 0)) + " \n"},
      {"--from 2000 --to 1000", 0, "1000", 0, "0: " + std::to_string(specByte(1000, 0)) + " \n"},
      {"--from 6000 --to 9000", 1, "", 0, ""},
      {"--from 5000", 1, "", 0, ""},
      {"--from 7 --to 7", 1, "", 0, ""},
  };
  // The stretch rules shown by the cases: --to past the end stops at frame 5000, and reversed
  // bounds are swapped, so 2000..1000 saves frames 1000..1999. A stretch holding no frame, such as
  // one from 5000, from 6000, or from 7 to 7, exits 1.
  for (const auto& c : cases) {
    const std::string out = dir.file("out.osd");
    // The output is removed first, so the existence check below sees only what this case wrote.
    std::filesystem::remove(out);
    CliRun run = runCli(dir, "save " + path + " " + out + " " + c.options);
    ASSERT_EQ(run.exitCode, c.exitCode) << c.options << ": " << run.err;
    if (c.exitCode != 0) {
      // A refused stretch names the recording, not the output file.
      EXPECT_EQ(run.err.rfind("korvid-cli: " + path + ": ", 0), 0u) << c.options << ": " << run.err;
      EXPECT_FALSE(std::filesystem::exists(out)) << c.options;
      continue;
    }
    const std::string info = runCli(dir, "info " + out).out;
    EXPECT_NE(info.find("\"filelen\": " + c.filelen + ","), std::string::npos) << c.options << ": " << info;
    size_t markers = 0;
    // Each marker prints one "number" key, so counting the keys counts the markers kept.
    for (size_t at = 0; (at = info.find("\"number\"", at)) != std::string::npos; ++at) ++markers;
    EXPECT_EQ(markers, c.markers) << c.options;
    // Frame 0 of the copy must carry the byte of the stretch's first source frame.
    EXPECT_EQ(runCli(dir, "samples " + out + " --from 0 --count 1").out, c.firstFrame) << c.options;
  }
}

// A fault of the recording names the recording (and the block); a fault of
// writing names the file written.
TEST(Cli, FaultsNameTheFileAtFault) {
  TempDir dir;
  const std::string packed = packedRecording(dir);
  SampleStore probe;
  probe.open(packed, false);
  // Opening the packed file locates block 1 in it, so a byte inside that block's compressed data
  // can be changed.
  const BlockIndexEntry unit = probe.header().blockIndex[1];
  std::vector<uint8_t> bytes = readBytes(packed);
  bytes[size_t(unit.filePosition) + 3] = 0x7F;  // block 1 expands to more than a block
  const std::string damaged = dir.file("damaged.osd");
  writeBytes(damaged, bytes);
  // Saving empty.osd must fail with a message that names it.
  writeBytes(dir.file("empty.osd"), RecBytes().u8(250).i32(250).u8(0).i32(0).u8(0).i32(100).i32(0).i32(0).bytes);

  struct Case {
    std::string args;
    std::string errStart;
  } cases[] = {
      {"save " + damaged + " " + dir.file("o.osd"), "korvid-cli: " + damaged + ": сжатый блок 1 "},
      {"save " + damaged + " " + dir.file("o.osd") + " --from 150000", "korvid-cli: " + damaged + ": сжатый блок 1 "},
      {"export-text " + damaged + " " + dir.file("o.txt"), "korvid-cli: " + damaged + ": сжатый блок 1 "},
      {"compress " + damaged + " " + dir.file("o2.osd"), "korvid-cli: " + damaged + ": сжатый блок 1 "},
      {"samples " + damaged + " --from 100005 --count 1", "korvid-cli: " + damaged + ": сжатый блок 1 "},
      {"save " + dir.file("empty.osd") + " " + dir.file("o.osd"), "korvid-cli: " + dir.file("empty.osd") + ": "},
      {"save " + packed + " " + dir.file("nodir/o.osd"), "korvid-cli: " + dir.file("nodir/o.osd") + ": "},
      {"export-text " + packed + " " + dir.file("nodir/o.txt"), "korvid-cli: " + dir.file("nodir/o.txt") + ": "},
      {"compress " + packed + " " + dir.file("nodir/o.osd"), "korvid-cli: " + dir.file("nodir/o.osd") + ": "},
  };
  for (const auto& c : cases) {
    CliRun run = runCli(dir, c.args);
    EXPECT_EQ(run.exitCode, 1) << c.args;
    // Frames 100005 and 150000 lie in block 1, which holds frames 100000 to 199999, so reads
    // starting there hit the damage just as whole-file reads do. Output failures name the output
    // path instead.
    EXPECT_EQ(run.err.rfind(c.errStart, 0), 0u) << c.args << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.args << ": " << run.err;
  }
  // No failed command left its output behind.
  for (const char* name : {"o.osd", "o.txt", "o2.osd"}) EXPECT_FALSE(std::filesystem::exists(dir.file(name)));
}

// A compressed recording cut short: every command works on the blocks before
// the cut and says so on stderr.
TEST(Cli, RecordingCutShortIsReadUpToTheCut) {
  TempDir dir;
  const std::string packed = packedRecording(dir);
  SampleStore probe;
  probe.open(packed, false);
  std::vector<uint8_t> bytes = readBytes(packed);
  // The file is cut 100 bytes into block 1, so block 0 is whole and block 1 is incomplete.
  bytes.resize(size_t(probe.header().blockIndex[1].filePosition) + 100);
  const std::string cut = dir.file("cut.osd");
  writeBytes(cut, bytes);

  for (const std::string& args :
       {"info " + cut, "samples " + cut + " --from 99999 --count 5", "save " + cut + " " + dir.file("s.osd"),
        "export-text " + cut + " " + dir.file("t.txt"), "compress " + cut + " " + dir.file("c.osd")}) {
    CliRun run = runCli(dir, args);
    // Every command still succeeds, and each one warns on stderr that the recording is cut.
    EXPECT_EQ(run.exitCode, 0) << args << ": " << run.err;
    EXPECT_EQ(run.err.rfind("korvid-cli: " + cut + ": Файл записи обрезан", 0), 0u) << args << ": " << run.err;
  }
  // Frame 99999 is the last of block 0; the four frames asked for after it lie beyond the cut and
  // are not printed.
  EXPECT_EQ(runCli(dir, "samples " + cut + " --from 99999 --count 5").out,
            "99999: " + std::to_string(specByte(99999, 0)) + " \n");
  for (const char* copy : {"s.osd", "c.osd"})
    EXPECT_NE(runCli(dir, std::string("info ") + dir.file(copy)).out.find("\"filelen\": 100000,"), std::string::npos);
}

// Channel 1: a 2 ms period, 25 % of it at or below the functions' level
// (20 kHz); channel 2 flat.
static std::string dutyRecording(const TempDir& dir) {
  // Each channel is given as {id, 0, bytes} at a rate of 20000, so 40000 frames make 2 s.
  writeTypedRecording(dir.file("duty.osd"),
                      {{1, 0, squareWave(40000, 10, 30, 100, 250)}, {2, 0, std::vector<uint8_t>(40000, 128)}}, 20000);
  return dir.file("duty.osd");
}

TEST(Cli, FunctionPrintsItsValuePerColumn) {
  TempDir dir;
  const std::string file = dutyRecording(dir);
  struct Case {
    std::string options;
    std::string value;
  } cases[] = {
      {"--entry 3", "25"},
      {"--entry 4 --param 'Шкала ГЦ=10000' --placement new", "500.00"},
      {"--entry 5", "60000"},
      // A level below both codes: no crossing, nothing measured.
      {"--entry 3 --level 90", "0"},
  };
  // Entry 3 reads 25, matching the quarter of each period at or below the level, and entry 4 reads
  // 500.00, matching one period every 2 ms. A level of 90 crosses nothing and reads 0.
  for (const Case& c : cases) {
    // A 100 ms screen at 20 kHz spans 2000 frames from frame 20000, drawn in a 400x300 picture.
    CliRun run = runCli(dir, "function " + file + " --channel 1 --screen-ms 100 --size 400x300 --position 20000 " +
                                 c.options + " --png " + dir.file("f.png"));
    ASSERT_EQ(run.exitCode, 0) << c.options << ": " << run.err;
    // One line per plot column (x 60..390), frames in order from the screen's start.
    int lines = 0;
    long long previousFrame = -1;
    std::istringstream out(run.out);
    for (std::string line; std::getline(out, line); ++lines) {
      long long x = 0, frame = 0;
      char value[32] = {};
      ASSERT_EQ(std::sscanf(line.c_str(), "%lld %lld %31s", &x, &frame, value), 3) << line;
      // Columns advance by one pixel per line, starting from x = 60.
      EXPECT_EQ(x, 60 + lines);
      // Frames rise strictly from column to column.
      EXPECT_GT(frame, previousFrame);
      previousFrame = frame;
      // The last period on screen may end past the scan: its columns read 0.
      if (x < 380) {
        EXPECT_EQ(std::string(value), c.value) << c.options << " column " << x;
      }
    }
    // 390 - 60 + 1 = 331 columns.
    EXPECT_EQ(lines, 331) << c.options;
    // The first column starts at the --position frame, 20000.
    EXPECT_EQ(run.out.substr(0, 9), "60 20000 ");
    // The --png picture is written as well, then removed so the next case must write its own.
    EXPECT_TRUE(std::filesystem::exists(dir.file("f.png")));
    std::filesystem::remove(dir.file("f.png"));
  }
}

TEST(Cli, FunctionRefusals) {
  TempDir dir;
  const std::string file = dutyRecording(dir);
  struct Case {
    std::string options;
    std::string reason;
  } cases[] = {
      {"--channel 1 --entry 6", "entry 6 (Длительность импульса форсунки) is not offered for channel 1 of type 0"},
      {"--channel 3 --entry 3", "the recording has no channel 3"},
      {"--channel 1 --entry 10", "--entry must lie in 1..9"},
      {"--channel 1 --entry 3 --placement side", "--placement must be channel or new"},
      {"--channel 1 --entry 3 --param 'Шкала=1'", "the function has no parameter 'Шкала'; it has 'Частота ГЦ'"},
      {"--channel 1 --entry 3 --param 'Частота ГЦ=1x'", "parameter 'Частота ГЦ': «1x» - недопустимое целое значение"},
      {"--channel 1 --entry 1 --level 10", "the function has no level"},
      {"--channel 1 --entry 3 --level 256", "--level must lie in 0..255"},
  };
  for (const Case& c : cases) {
    CliRun run = runCli(dir, "function " + file + " " + c.options);
    // Each refusal exits 1, prints nothing on stdout, and ends stderr with one line naming the
    // recording and the reason.
    EXPECT_EQ(run.exitCode, 1) << c.options;
    // The last line (Qt may note its environment before it).
    const std::string line = "korvid-cli: " + file + ": " + c.reason + "\n";
    EXPECT_GE(run.err.size(), line.size()) << c.options;
    // The min keeps substr's start at 0 when stderr is shorter than the expected line, so the
    // comparison fails instead of substr throwing.
    EXPECT_EQ(run.err.substr(run.err.size() - std::min(run.err.size(), line.size())), line) << c.options;
    EXPECT_TRUE(run.out.empty()) << c.options;
  }
}

TEST(Cli, MotortestPrintsOneLinePerPass) {
  TempDir dir;
  const std::string path = dir.file("g16a.osd");
  // The tool itself makes a one-second synthetic recording.
  ASSERT_EQ(runCli(dir, "synth g16a " + path + " --seconds 1").exitCode, 0);
  CliRun run = runCli(dir, "motortest " + path + " --passes 3");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> lines;
  // Splits stdout at each newline; a last piece without a newline would not be counted.
  for (size_t at = 0, end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(run.out.substr(at, end - at));
  ASSERT_EQ(lines.size(), 3u);
  // The recording opens before the first sync edge.
  EXPECT_EQ(lines[0].rfind("{\"pass\": 1, \"status\": \"sync_missed\", \"misses\": 1, \"no_sync\": false", 0), 0u);
  for (const std::string& line : {lines[1], lines[2]}) {
    EXPECT_NE(line.find("\"status\": \"ok\""), std::string::npos) << line;
    // This is a prefix match: any rpm value that prints starting with 80 passes.
    EXPECT_NE(line.find("\"rpm\": 80"), std::string::npos) << line;
    size_t found = 0;
    for (size_t at = 0; (at = line.find("\"found\": true", at)) != std::string::npos; ++at) ++found;
    // Each line must hold exactly four "found": true entries.
    EXPECT_EQ(found, 4u) << line;
    for (const char* key : {"\"position\": 4", "\"spark_scan\": ", "\"peak_code\": ", "\"breakdown_kv\": ",
                            "\"burn_code\": ", "\"burn_kv\": ", "\"burn_ms\": 1.", "\"cycle_frame\": "})
      EXPECT_NE(line.find(key), std::string::npos) << key;
  }
  struct Case {
    std::string options, err;
  } cases[] = {
      {"--cylinders 11", "--cylinders must lie in 1..10"},
      {"--sync-level 256", "--sync-level must be a code 0..255"},
      {"--dis", "В этом режиме можно открывать только файлы с тремя записанными каналами 1,2 и 3"},
  };
  for (const Case& c : cases) {
    CliRun bad = runCli(dir, "motortest " + path + " " + c.options);
    // Option errors name the recording, exit 1 and leave stdout empty.
    EXPECT_EQ(bad.exitCode, 1) << c.options;
    // (Qt may note its runtime folder on a line before.)
    const std::string line = "korvid-cli: " + path + ": " + c.err + "\n";
    EXPECT_EQ(bad.err.substr(bad.err.size() - std::min(bad.err.size(), line.size())), line) << c.options;
    EXPECT_TRUE(bad.out.empty());
  }
}

// A picture at a position is one pass, wherever the position lies; --time
// adds the drawing time of the screen.
TEST(Cli, RenderDrawsThePictureInOnePass) {
  TempDir dir;
  const std::string path = dir.file("square.osd");
  writeTypedRecording(path, {{1, 9, squareWave(50000, 30, 70, 20, 200)}}, 10000);
  // Position 999999 lies beyond the 50000 frames, yet one pass still draws the picture.
  for (const char* position : {"0", "20000", "999999"}) {
    CliRun run = runCli(dir, "render " + path + " " + dir.file("o.png") + " --screen-ms 500 --time --position " +
                                 position);
    EXPECT_EQ(run.exitCode, 0) << position << ": " << run.err;
    EXPECT_NE(run.out.find("passes 1\n"), std::string::npos) << position << ": " << run.out;
    // With --time the output opens with the pass time.
    EXPECT_EQ(run.out.rfind("pass_ms ", 0), 0u) << run.out;
    EXPECT_TRUE(std::filesystem::exists(dir.file("o.png")));
  }
}
