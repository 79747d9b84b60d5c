// Configuration files ("NAME.cfg" in the CONFIG folder, app/appfiles.h): the
// complete set-up of the oscilloscope page, that is the channels of its view
// with their scale, heights, offsets, display and pulse measuring settings
// (not their colours), and the page's trigger and time-base settings.
//
//   "KORVIDCFGFILE" (13 bytes, no length byte) | u8 version 1 | u8 reserved (1)
//   channel block:  u8 count N, then N times
//       u8 id | short name | u8 range | i32 min | i32 max | i32 type
//       | u8 inverted | i32 offset A | i32 offset B | u8 trace mode
//       | u8 visible | short units | f64 scale | u8 band height %
//       | u8 trace height % | u8 pulse measuring | u8 pulse level
//       | i32 level mode | i32 edge flags | u8 duration | u8 duty | u8 freq
//   u8 trigger on | u8 trigger channel item (0xFF none) | u8 rising
//   | u8 falling | u8 centre | u16 level code | short level text
//   | u8 overlay | short time per screen | short grid tick
//
// Integers little-endian; short string = one length byte and that many
// CP1251 bytes. Limits are hundredths of the unit; heights are percentages
// of the view's height, so a set-up fits a window of another size.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "acquisition/scopepagefields.h"

class OscModel;

constexpr char kConfigFileMagic[] = "KORVIDCFGFILE";
constexpr size_t kConfigMagicBytes = 13;
constexpr uint8_t kConfigFileVersion = 1;

// One channel of the view as the file keeps it. Texts are UTF-8 here.
struct ConfigChannel {
  uint8_t id = 0;
  std::string name;
  uint8_t rangeCode = 0;
  int32_t minValue = 0;  // hundredths
  int32_t maxValue = 0;
  int32_t typeCode = 9;
  uint8_t inverted = 0;
  int32_t offsetA = 0;  // pixels
  int32_t offsetB = 0;
  uint8_t traceMode = 0;
  uint8_t visible = 1;
  std::string units;
  double scale = 0;           // units per division
  uint8_t bandPercent = 0;    // BandHeight / view height x 100
  uint8_t tracePercent = 0;   // TraceHeight / view height x 100
  uint8_t pulseMeasure = 0;
  uint8_t pulseLevel = 0;
  int32_t pulseLevelMode = 1;
  int32_t pulseEdges = 0x4C;
  uint8_t showDuration = 0;
  uint8_t showDuty = 0;
  uint8_t showFreq = 0;

  bool operator==(const ConfigChannel&) const = default;
};

struct ConfigFile {
  std::vector<ConfigChannel> channels;
  ConfigPage page;

  bool operator==(const ConfigFile&) const = default;
};

// --- The bytes ---
std::vector<uint8_t> serializeConfig(const ConfigFile& config);

struct ConfigRead {
  enum Result { Loaded, BadMagic, BadVersion, Damaged, Unreadable } result = Damaged;
  ConfigFile config;    // Loaded only
  std::string message;  // for the user, when not Loaded
};
// Never throws. A file is read whole before anything uses it, so a damaged
// one changes nothing.
ConfigRead parseConfig(const std::vector<uint8_t>& bytes);
ConfigRead readConfigFile(const std::string& path);
// "" or the reason; a failed write leaves an existing file as it was.
std::string writeConfigFile(const std::string& path, const ConfigFile& config);

// "CONFIG/NAME.cfg", the name as typed.
std::string configFilePath(const std::string& name);
// A name that names a file of the CONFIG folder: not blank, no folder
// separator, not "." or "..".
bool isConfigName(const std::string& name);

// --- The view's side ---
// The view's channels in list order, heights as percentages of its height.
std::vector<ConfigChannel> channelBlockOf(const OscModel& view);
// Drops the view's channels and markers and makes the stored ones: colours
// from the view's palette by list position (the first record takes line 1's
// colour, whatever its id), the types that are drawn as averages in trace
// mode 1, no spike filter, heights from the percentages; the last channel
// made ends up selected.
void loadChannelBlock(OscModel& view, const std::vector<ConfigChannel>& channels);
// True when the stored channels are the view's, id for id in list order:
// a running oscilloscope keeps its frame layout only then.
bool sameChannelIds(const OscModel& view, const std::vector<ConfigChannel>& channels);
