// The file commands' rules: save options and their dialog filter, the
// channel set of the channel table, the motor tester's text export, the
// picture format, and the channel options window's encodings.
#include <gtest/gtest.h>

#include "app/channeloptions.h"
#include "app/channeltable.h"
#include "app/filecommands.h"
#include "recording/recwriter.h"
#include "tests/support/recbytes.h"
#include "tests/support/tempdir.h"
#include "view/oscmodel.h"

namespace {

TEST(SaveOptions, EnablingRules) {
  struct Case {
    bool configOnly, filter, twoMarkers;
    SaveOptionsEnabled expected;
  } cases[] = {
      {false, false, true, {true, true, true}},
      {false, false, false, {false, true, true}},  // no stretch selected: nothing to save between
      {true, false, true, {false, false, false}},
      {false, true, true, {true, true, false}},   // filtered samples cannot go to text
      {true, true, true, {false, false, false}},
  };
  for (const Case& c : cases) {
    SaveOptions options;
    options.ConfigOnly = c.configOnly;
    options.Filter = c.filter;
    const SaveOptionsEnabled got = saveOptionsEnabled(options, c.twoMarkers);
    EXPECT_EQ(got.Marker, c.expected.Marker) << c.configOnly << c.filter << c.twoMarkers;
    EXPECT_EQ(got.Filter, c.expected.Filter) << c.configOnly << c.filter << c.twoMarkers;
    EXPECT_EQ(got.AsTextFile, c.expected.AsTextFile) << c.configOnly << c.filter << c.twoMarkers;
  }
}

TEST(SaveOptions, DialogFilterAndExtension) {
  struct Case {
    bool configOnly, asText, asTextEnabled;
    SaveDialogChoice expected;
  } cases[] = {
      {false, false, true, {3, "osd"}},
      {true, false, true, {2, "osc"}},
      {false, true, true, {4, "txt"}},
      {false, true, false, {3, "osd"}},  // a ticked but disabled text box does not count
      {true, true, false, {2, "osc"}},
  };
  for (const Case& c : cases) {
    SaveOptions options;
    options.ConfigOnly = c.configOnly;
    options.AsTextFile = c.asText;
    options.asTextFileEnabled = c.asTextEnabled;
    EXPECT_EQ(saveDialogChoiceOf(options), c.expected) << c.configOnly << c.asText << c.asTextEnabled;
  }
}

TEST(ChannelSet, EnabledLinesInAscendingOrderWithTheirRangesBounds) {
  GridCells cells(kChannelTableCols, kChannelTableRows);
  RangeDescriptors ranges;
  ranges.count = 2;
  ranges.bottoms[0] = -150;
  ranges.tops[0] = 150;
  ranges.bottoms[1] = 0;
  ranges.tops[1] = 2000;
  ChannelTableModel table(cells, ranges);
  table.init();
  for (int line : {5, 2}) cells.SetValue(kColEnable, line, 1);
  cells.SetText(kColName, 5, "Форсунка");
  cells.SetValue(kColName, 5, 2);
  cells.SetValue(kColRange, 5, 1);
  cells.SetText(kColComment, 5, "цилиндр 1");
  cells.SetText(kColName, 2, "ДПКВ");
  cells.SetValue(kColName, 2, 6);

  TempDir dir;
  writeChannelSetFile(dir.file("set.osc"), channelSetOf(table, ranges), kChannelSetSamplesPerBlock);
  RecBytes expected;
  expected.u8(232);
  expected.u8(2).text("\xC4\xCF\xCA\xC2").u8(0).i32(-150).i32(150).i32(6).text("");
  expected.u8(5).text("\xD4\xEE\xF0\xF1\xF3\xED\xEA\xE0").u8(1).i32(0).i32(2000).i32(2);
  expected.text("\xF6\xE8\xEB\xE8\xED\xE4\xF0 1");
  expected.u8(0).i32(100000);
  EXPECT_EQ(readBytes(dir.file("set.osc")), expected.bytes);
}

TEST(ChannelSet, ReadsBackThroughAView) {
  GridCells cells(kChannelTableCols, kChannelTableRows);
  ChannelTableModel table(cells);
  table.init();
  cells.SetValue(kColEnable, 3, 1);
  cells.SetText(kColName, 3, "Зажигание");
  TempDir dir;
  writeChannelSetFile(dir.file("set.osc"), channelSetOf(table), kChannelSetSamplesPerBlock);
  OscModel view;
  std::vector<std::string> reported;
  view.onreadfile = [&](uint8_t line, const std::string& name, uint8_t, const std::string&, int32_t) {
    reported.push_back(std::to_string(line) + " " + name);
  };
  view.readRecording(dir.file("set.osc"), kHeaderOnly);
  EXPECT_EQ(reported, std::vector<std::string>{"3 Зажигание"});
}

TEST(MotorTesterText, BeforeAnyTestOnlyTheCountAndTheHeading) {
  EXPECT_EQ(motorTesterReport({}),
            "count=-1\r\nцилиндр     макс_пр     мин_пр     пробой    горение   длит\r\n");
}

TEST(MotorTesterText, OneLinePerCylinderInTheHeadingsOrder) {
  MotorTexts results;
  results.count = 2;
  results.cylinder[0] = {" 9.5 kv", " 7.0 kv", "8.1 kv", "1.2 kv", "1.45 ms"};
  results.cylinder[1] = {" 9.9 kv", " 6.5 kv", ">=15.0 kv", "1.0 kv", "1.50 ms"};
  results.cylinder[2] = {"not", "shown", "", "", ""};  // beyond the count
  EXPECT_EQ(motorTesterReport(results),
            "count=2\r\nцилиндр     макс_пр     мин_пр     пробой    горение   длит\r\n"
            "1           9.5 kv      7.0 kv      8.1 kv    1.2 kv    1.45 ms \r\n"
            "2           9.9 kv      6.5 kv      >=15.0 kv    1.0 kv    1.50 ms \r\n");
}

TEST(MotorTesterText, TheTextFileTakesTheChosenNameWithItsOwnExtension) {
  EXPECT_EQ(withExtension("/home/t/run.osd", ".txt"), "/home/t/run.txt");
  EXPECT_EQ(withExtension("/home/t/run", ".txt"), "/home/t/run.txt");
  EXPECT_EQ(withExtension("/home/t.old/run", ".txt"), "/home/t.old/run.txt");
}

TEST(Pictures, BmpInAnyCaseIsABitmapEverythingElseAJpeg) {
  for (const char* name : {"a.bmp", "a.BMP", "a.Bmp", "/x.jpg/a.bMp"})
    EXPECT_EQ(pictureFormatOf(name), PictureFormat::Bmp) << name;
  for (const char* name : {"a.jpg", "a.png", "a", "a.bmp.jpeg", "/x.bmp/a", "a.bm"})
    EXPECT_EQ(pictureFormatOf(name), PictureFormat::Jpeg) << name;
}

// --- Channel options ---

TEST(ChannelOptions, EdgeButtonsEncodePulseMeasuring) {
  struct Case {
    EdgeButtons down;
    uint8_t measure;
    int32_t edges, mode;
    std::optional<bool> duty;
  } cases[] = {
      {{true, false, false, false}, 1, 0x4C, 1, false},
      {{false, true, false, false}, 1, 0x8C, 1, false},
      {{false, false, true, false}, 1, 0x4C, 2, true},
      {{false, false, false, true}, 1, 0x8C, 2, true},
      {{true, false, false, true}, 1, 0xCC, 2, true},  // the last one down sets the mode
      {{false, true, true, false}, 1, 0xCC, 2, true},
      {{false, false, false, false}, 0, 0, 7, std::nullopt},  // nothing down keeps the mode
  };
  for (const Case& c : cases) {
    const PulseEncoding e = encodeEdgeButtons(c.down, 7);
    EXPECT_EQ(e.PulseMeasure, c.measure);
    EXPECT_EQ(e.PulseEdges, c.edges);
    EXPECT_EQ(e.PulseLevelMode, c.mode);
    EXPECT_EQ(e.dutyEnabled, c.duty);
  }
}

TEST(ChannelOptions, ASettingShowsItsButtons) {
  EXPECT_EQ(edgeButtonsOf(1, 0x4C, 1), (EdgeButtons{true, false, false, false}));
  EXPECT_EQ(edgeButtonsOf(1, 0xCC, 1), (EdgeButtons{true, true, false, false}));
  EXPECT_EQ(edgeButtonsOf(1, 0x8C, 2), (EdgeButtons{false, false, false, true}));
  EXPECT_EQ(edgeButtonsOf(0, 0xCC, 2), EdgeButtons{});
  for (int mask = 1; mask < 16; ++mask) {  // every single mode round-trips
    const EdgeButtons down{bool(mask & 1), bool(mask & 2), false, false};
    const PulseEncoding e = encodeEdgeButtons(down, 1);
    EXPECT_EQ(edgeButtonsOf(e.PulseMeasure, e.PulseEdges, e.PulseLevelMode), down) << mask;
  }
}

TEST(ChannelOptions, LimitFieldsReadLeniently) {
  EXPECT_EQ(limitFromText("-"), std::nullopt);
  EXPECT_EQ(limitFromText("abc"), 0);
  EXPECT_EQ(limitFromText(""), 0);
  EXPECT_EQ(limitFromText("-1,5"), -150);
  EXPECT_EQ(limitFromText("12.345"), 1234);
  EXPECT_EQ(limitFromText("1e20"), std::nullopt);
  EXPECT_EQ(scaleFromText("0,25"), 0.25);
  EXPECT_EQ(scaleFromText("x"), 0);
}

}  // namespace
