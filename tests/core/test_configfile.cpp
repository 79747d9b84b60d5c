// Configuration files: the byte layout, a view's channels through a file and
// back, the rules of loading, and damaged files.
#include <gtest/gtest.h>

#include "app/configfile.h"
#include "functions/channelfunctions.h"
#include "functions/functionlist.h"
#include "recording/cp1251.h"
#include "tests/support/recbytes.h"
#include "tests/support/tempdir.h"
#include "view/oscmodel.h"

namespace {

// Texts are stored as cp1251, so expected bytes are built through this conversion.
std::string cp(const std::string& utf8) { return cp1251::fromUtf8(utf8); }

// Every field is set away from its default, so any field lost on the way shows up.
ConfigChannel sampleChannel() {
  ConfigChannel c;
  c.id = 2;
  c.name = "Форсунка";
  c.rangeCode = 3;
  c.minValue = -150;
  c.maxValue = 1500;
  c.typeCode = 2;
  c.inverted = 1;
  c.offsetA = -7;
  c.offsetB = 9;
  c.traceMode = 2;
  c.visible = 1;
  c.units = "мс";
  c.scale = 2.5;
  c.bandPercent = 30;
  c.tracePercent = 25;
  c.pulseMeasure = 1;
  c.pulseLevel = 120;
  c.pulseLevelMode = 2;
  c.pulseEdges = 0xCC;
  c.showDuration = 1;
  c.showDuty = 0;
  c.showFreq = 1;
  return c;
}

// The page settings are likewise set away from their defaults.
ConfigPage samplePage() {
  ConfigPage p;
  p.triggerOn = true;
  p.triggerChannel = 1;
  p.rising = false;
  p.falling = true;
  p.centre = true;
  p.triggerLevel = 200;
  p.triggerLevelText = "-1.25";
  p.overlay = true;
  p.screenText = "5 ms";
  p.gridText = "1";
  return p;
}

TEST(ConfigFile, WritesTheLayoutFieldByField) {
  RecBytes expected;
  // After the 13-byte magic come the version at byte 13, another byte, and the channel count at
  // byte 15, which the damaged cases below rewrite.
  expected.raw({'K', 'O', 'R', 'V', 'I', 'D', 'C', 'F', 'G', 'F', 'I', 'L', 'E'}).u8(1).u8(1);
  expected.u8(1);
  // Channel fields in file order: id, range, inversion, trace mode and visibility take one byte
  // each, while min, max, type and both offsets take four.
  expected.u8(2).text(cp("Форсунка")).u8(3).i32(-150).i32(1500).i32(2).u8(1).i32(-7).i32(9).u8(2).u8(1);
  // Next come the units text, the scale as an f64, the band and trace percents as bytes, and the
  // pulse level mode and edges as i32s.
  expected.text(cp("мс")).f64(2.5).u8(30).u8(25).u8(1).u8(120).i32(2).i32(0xCC).u8(1).u8(0).u8(1);
  // The page fields follow the last channel.
  expected.u8(1).u8(1).u8(0).u8(1).u8(1).u8(200).u8(0).text("-1.25").u8(1).text("5 ms").text("1");
  const ConfigFile config{{sampleChannel()}, samplePage()};
  EXPECT_EQ(serializeConfig(config), expected.bytes);
  const ConfigRead read = parseConfig(expected.bytes);
  ASSERT_EQ(read.result, ConfigRead::Loaded) << read.message;
  // Parsing the same bytes gives back an equal config.
  EXPECT_EQ(read.config, config);
}

TEST(ConfigFile, ANameLongerThanAShortStringIsCutToWhatItHolds) {
  ConfigFile config;
  config.channels.push_back(sampleChannel());
  config.channels[0].name = std::string(300, 'x');
  config.page.screenText = std::string(256, 'y');
  const ConfigRead read = parseConfig(serializeConfig(config));
  ASSERT_EQ(read.result, ConfigRead::Loaded);
  // Short strings hold 255 bytes, so 300 and 256 characters both come back as 255.
  EXPECT_EQ(read.config.channels[0].name, std::string(255, 'x'));
  EXPECT_EQ(read.config.page.screenText, std::string(255, 'y'));
}

TEST(ConfigFile, UnitsKeepTheirFirstFiftyCharacters) {
  ConfigFile config{{sampleChannel()}, {}};
  config.channels[0].units = std::string(70, 'u');
  const ConfigRead read = parseConfig(serializeConfig(config));
  ASSERT_EQ(read.result, ConfigRead::Loaded);
  // Units are cut to 50 characters.
  EXPECT_EQ(read.config.channels[0].units, std::string(50, 'u'));
}

struct DamagedConfig {
  const char* what;
  std::vector<uint8_t> bytes;
  ConfigRead::Result result;
  const char* messageStart;
};

class DamagedConfigFile : public ::testing::TestWithParam<DamagedConfig> {};

TEST_P(DamagedConfigFile, IsRefusedWithItsMessage) {
  const ConfigRead read = parseConfig(GetParam().bytes);
  EXPECT_EQ(read.result, GetParam().result);
  EXPECT_EQ(read.message.rfind(GetParam().messageStart, 0), 0u) << read.message;
  // A damaged file yields no channels at all, even when it broke after whole channels had been
  // read.
  EXPECT_TRUE(read.config.channels.empty());
}

// Two channels, so byte 15 holds 2 and a count of 3 runs past them.
std::vector<uint8_t> goodFile() { return serializeConfig({{sampleChannel(), sampleChannel()}, samplePage()}); }

std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t keep) {
  bytes.resize(keep);
  return bytes;
}

std::vector<uint8_t> withByte(std::vector<uint8_t> bytes, size_t at, uint8_t value) {
  bytes[at] = value;
  return bytes;
}

// In the messages, BadMagic ends in 1 and BadVersion in 2. A cut inside a channel or inside the
// page settings names where the file stopped, with channels counted from 1.
INSTANTIATE_TEST_SUITE_P(
    ConfigFile, DamagedConfigFile,
    ::testing::Values(
        DamagedConfig{"empty", {}, ConfigRead::BadMagic, "Ошибка чтения файла конфигурации! 1"},
        DamagedConfig{"other magic", withByte(goodFile(), 6, 'X'), ConfigRead::BadMagic,
                      "Ошибка чтения файла конфигурации! 1"},
        DamagedConfig{"a recording", RecBytes().u8(231).text("a").bytes, ConfigRead::BadMagic,
                      "Ошибка чтения файла конфигурации! 1"},
        DamagedConfig{"version 2", withByte(goodFile(), 13, 2), ConfigRead::BadVersion,
                      "Ошибка чтения файла конфигурации! 2"},
        DamagedConfig{"magic only", cut(goodFile(), 13), ConfigRead::Damaged, "Ошибка чтения файла конфигурации!"},
        DamagedConfig{"cut in a channel", cut(goodFile(), 40), ConfigRead::Damaged,
                      "Ошибка чтения файла конфигурации!\nФайл обрывается на канале 1"},
        DamagedConfig{"count beyond the channels", withByte(goodFile(), 15, 3), ConfigRead::Damaged,
                      "Ошибка чтения файла конфигурации!"},
        DamagedConfig{"cut in the page fields", cut(goodFile(), goodFile().size() - 1), ConfigRead::Damaged,
                      "Ошибка чтения файла конфигурации!\nФайл обрывается в настройках"}));

TEST(ConfigFile, AFileThatCannotBeOpenedSaysWhy) {
  TempDir dir;
  // Neither a missing path nor a folder can be read.
  EXPECT_EQ(readConfigFile(dir.file("none.cfg")).result, ConfigRead::Unreadable);
  EXPECT_EQ(readConfigFile(dir.path().string()).result, ConfigRead::Unreadable);  // a folder
}

TEST(ConfigFile, AFailedWriteLeavesTheOldFile) {
  TempDir dir;
  const std::string path = dir.file("a.cfg");
  // An empty string means the write succeeded.
  ASSERT_EQ(writeConfigFile(path, {{sampleChannel()}, samplePage()}), "");
  const std::vector<uint8_t> before = readBytes(path);
  // Writing into a missing folder returns a message and leaves the existing a.cfg as it was.
  EXPECT_NE(writeConfigFile(dir.file("missing/a.cfg"), {}), "");
  EXPECT_EQ(readBytes(path), before);
}

// --- Through a view ---

OscModel& viewWith(OscModel& view, std::initializer_list<int> ids, int height = 400) {
  // Height is set before the channels are added, because band and trace heights are saved as
  // percentages of it.
  view.Height = height;
  for (int id : ids) view.addChannel(id, "канал " + std::to_string(id), -500, 1500, 1, 9, "comment");
  return view;
}

TEST(ConfigFile, AViewComesBackAsItWasSavedButForItsColours) {
  OscModel saved;
  viewWith(saved, {1, 4, 12});
  TChannelRecord& ch = *saved.channelById(4);
  ch.Inverted = 1;
  ch.TraceMode = 2;
  ch.UnitsRec->Units = "об/мин";
  ch.Scale = 12.5;
  ch.BandHeight = 120;  // 30 %
  ch.TraceHeight = 100;  // 25 %
  ch.PulseMeasure = 1;
  ch.PulseLevel = 77;
  ch.PulseLevelMode = 2;
  ch.PulseEdges = 0x8C;
  ch.ShowDuty = 1;
  ch.FilterThreshold = 9;  // not kept
  // Offsets are indexed by position, and position 1 is channel 4.
  saved.OffsetA[1] = 15;
  saved.OffsetB[1] = -3;
  // setVisible takes an id, so channel 1 is hidden.
  saved.setVisible(1, false);

  TempDir dir;
  const std::string path = dir.file("set.cfg");
  // Only the channel block is written, with an empty page.
  ASSERT_EQ(writeConfigFile(path, {channelBlockOf(saved), {}}), "");
  const ConfigRead read = readConfigFile(path);
  ASSERT_EQ(read.result, ConfigRead::Loaded);

  OscModel loaded;
  viewWith(loaded, {7, 8});  // what it had goes
  // A marker that loading has to clear.
  loaded.addTimeMarker(10);
  // loadChannelBlock replaces the view's channels with the ones read, in file order.
  loadChannelBlock(loaded, read.config.channels);
  ASSERT_EQ(loaded.idList(), "1,4,12");
  EXPECT_TRUE(loaded.Markers.empty());
  const TChannelRecord& back = *loaded.channelById(4);
  std::string name;
  loaded.nameOfId(4, name);
  // The name, limits and range code all come from the file.
  EXPECT_EQ(name, "канал 4");
  EXPECT_EQ(back.MinValue, -500);
  EXPECT_EQ(back.MaxValue, 1500);
  EXPECT_EQ(back.RangeCode, 1);
  EXPECT_EQ(back.Inverted, 1);
  EXPECT_EQ(back.TraceMode, 2);
  EXPECT_EQ(back.UnitsRec->Units, "об/мин");
  EXPECT_EQ(back.Scale, 12.5);
  EXPECT_EQ(back.BandHeight, 120);
  EXPECT_EQ(back.TraceHeight, 100);
  EXPECT_EQ(back.PulseMeasure, 1);
  EXPECT_EQ(back.PulseLevel, 77);
  EXPECT_EQ(back.PulseLevelMode, 2);
  EXPECT_EQ(back.PulseEdges, 0x8C);
  EXPECT_EQ(back.ShowDuty, 1);
  // The filter threshold is not saved and comes back 0; the filter width takes its default of 4,
  // and the comment is empty.
  EXPECT_EQ(back.FilterThreshold, 0);
  EXPECT_EQ(back.FilterWidth, 4);
  EXPECT_EQ(back.Comment, "");
  EXPECT_EQ(loaded.OffsetA[1], 15);
  EXPECT_EQ(loaded.OffsetB[1], -3);
  EXPECT_FALSE(loaded.isVisible(1));
  EXPECT_TRUE(loaded.isVisible(4));
  EXPECT_EQ(loaded.SelectedId, 12);  // the last one read
  // The value lookup follows the loaded height and inversion.
  EXPECT_EQ(back.YLookup[0], 0);
  // Inverted, with a trace height of 100, raw 0 maps to 0 and raw 255 to 100.
  EXPECT_EQ(back.YLookup[255], 100);
}

TEST(ConfigFile, ChannelsKeepTheirOrderAndTakeTheColoursOfTheirPlaces) {
  OscModel saved;
  viewWith(saved, {3, 1});
  OscModel loaded;
  // Distinct palette entries make the colours traceable: position 0 takes Palette[1] and position
  // 1 takes Palette[2].
  loaded.Palette[1] = 0x111111;
  loaded.Palette[2] = 0x222222;
  loaded.Palette[3] = 0x333333;
  // The block goes through serialize and parse without touching a file.
  loadChannelBlock(loaded, parseConfig(serializeConfig({channelBlockOf(saved), {}})).config.channels);
  ASSERT_EQ(loaded.idList(), "3,1");
  EXPECT_EQ(loaded.channelAt(0)->Color, 0x111111u);
  EXPECT_EQ(loaded.channelAt(1)->Color, 0x222222u);
}

TEST(ConfigFile, TypesDrawnAsAveragesLoadInTraceModeOne) {
  for (int32_t type : {1, 4, 5, 9, 10, 12, 14}) {
    ConfigChannel c = sampleChannel();
    c.typeCode = type;
    c.traceMode = 0;
    OscModel view;
    loadChannelBlock(view, {c});
    // Types 4, 5, 10, 12 and 14 load in trace mode 1 although 0 was saved, while 1 and 9 keep 0.
    const bool averaged = type == 4 || type == 5 || type == 10 || type == 12 || type == 14;
    EXPECT_EQ(view.channelAt(0)->TraceMode, averaged ? 1 : 0) << type;
  }
}

TEST(ConfigFile, HeightsAreRoundedPercentagesOfTheView) {
  struct Case {
    int savedHeight, bandPixels, percent, loadedHeight, loadedPixels;
  } cases[] = {
      {400, 50, 12, 400, 48},    // 12.5 % rounds to the even 12
      {400, 54, 14, 400, 56},    // 13.5 % rounds to 14
      {200, 100, 50, 500, 250},  // a bigger window, bigger bands
      {100, 400, 255, 100, 255}, // taller than the byte holds: the most it holds
      {0, 50, 0, 300, 0},        // a view never shown has no height to measure by
  };
  for (const Case& c : cases) {
    OscModel saved;
    viewWith(saved, {1}, c.savedHeight);
    saved.channelAt(0)->BandHeight = c.bandPixels;
    const std::vector<ConfigChannel> block = channelBlockOf(saved);
    // The percent is the band over the saved height, rounded half to even: 50 / 400 = 12.5 % gives
    // 12, and 54 / 400 = 13.5 % gives 14.
    EXPECT_EQ(block[0].bandPercent, c.percent) << c.savedHeight << " " << c.bandPixels;
    OscModel loaded;
    loaded.Height = c.loadedHeight;
    loadChannelBlock(loaded, block);
    // Loading multiplies back by the new height: 12 % of 400 is 48, 50 % of 500 is 250, and 255 %
    // of 100 is 255.
    EXPECT_EQ(loaded.channelAt(0)->BandHeight, c.loadedPixels) << c.savedHeight << " " << c.bandPixels;
  }
}

// The functions attached to the view's channels go with them.
TEST(ConfigFile, LoadingLetsTheViewsFunctionsGo) {
  OscModel view;
  view.resetForLoad(kStreamRecording);
  view.Height = 400;
  // Two channels in a stream recording, so that functions are offered for them.
  for (int id : {1, 2}) view.addChannel(id, "ign", 0, 1500, 1, 1, "");
  ChannelFunctions functions(view);
  const TFunctionList list = makeFunctionList();
  view.SelectedId = 1;
  // What is offered depends on the selected channel, here channel 1.
  const std::vector<const TChFunctionData*> offered = offeredFunctions(view, list);
  ASSERT_FALSE(offered.empty());
  // Applying the first offered function at its proposed place attaches one function.
  ASSERT_NE(applyFunction(functions, offered[0], placementFor(offered[0]).item), nullptr);
  ASSERT_EQ(functions.list().size(), 1u);
  loadChannelBlock(view, {sampleChannel()});
  // Loading drops the attached functions and leaves no channel pointing at one.
  EXPECT_TRUE(functions.list().empty());
  EXPECT_EQ(view.idList(), "2");
  EXPECT_EQ(view.channelAt(0)->Func, nullptr);
}

TEST(ConfigFile, SameChannelIdsMeansTheSameIdsInTheSameOrder) {
  OscModel view;
  viewWith(view, {1, 3});
  OscModel other;
  // Two lists count as equal only when their ids match in number and in order.
  EXPECT_TRUE(sameChannelIds(view, channelBlockOf(viewWith(other, {1, 3}))));
  OscModel reversed;
  EXPECT_FALSE(sameChannelIds(view, channelBlockOf(viewWith(reversed, {3, 1}))));
  OscModel more;
  EXPECT_FALSE(sameChannelIds(view, channelBlockOf(viewWith(more, {1, 3, 4}))));
}

}  // namespace
