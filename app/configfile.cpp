#include "app/configfile.h"

#include <algorithm>
#include <cstring>

#include "app/appfiles.h"
#include "common/bytecursor.h"
#include "common/filebytes.h"
#include "app/namelist.h"
#include "recording/lebytes.h"
#include "recording/recformat.h"
#include "recording/rounding.h"
#include "view/oscmodel.h"

namespace {

constexpr size_t kMaxShortText = 255;
constexpr const char* kReadError = "Ошибка чтения файла конфигурации!";

void writeChannel(le::Writer& out, const ConfigChannel& c) {
  out.u8(c.id);
  out.shortText(cp1251Cut(c.name, kMaxShortText));
  out.u8(c.rangeCode);
  out.i32(c.minValue);
  out.i32(c.maxValue);
  out.i32(c.typeCode);
  out.u8(c.inverted);
  out.i32(c.offsetA);
  out.i32(c.offsetB);
  out.u8(c.traceMode);
  out.u8(c.visible);
  out.shortText(cp1251Cut(c.units, kMaxShortText));
  out.f64(c.scale);
  out.u8(c.bandPercent);
  out.u8(c.tracePercent);
  out.u8(c.pulseMeasure);
  out.u8(c.pulseLevel);
  out.i32(c.pulseLevelMode);
  out.i32(c.pulseEdges);
  out.u8(c.showDuration);
  out.u8(c.showDuty);
  out.u8(c.showFreq);
}

ConfigChannel readChannel(ByteCursor& in) {
  ConfigChannel c;
  c.id = in.u8("номер канала");
  c.name = in.shortText("название");
  c.rangeCode = in.u8("диапазон");
  c.minValue = in.i32("минимум");
  c.maxValue = in.i32("максимум");
  c.typeCode = in.i32("тип");
  c.inverted = in.u8("инверсия");
  c.offsetA = in.i32("смещение A");
  c.offsetB = in.i32("смещение B");
  c.traceMode = in.u8("сглаживание");
  c.visible = in.u8("видимость");
  c.units = cutUnits(in.shortText("единицы"));
  c.scale = in.f64("цена деления");
  c.bandPercent = in.u8("высота полосы");
  c.tracePercent = in.u8("высота графика");
  c.pulseMeasure = in.u8("измерение импульсов");
  c.pulseLevel = in.u8("уровень измерения");
  c.pulseLevelMode = in.i32("режим уровня");
  c.pulseEdges = in.i32("фронты");
  c.showDuration = in.u8("длительность");
  c.showDuty = in.u8("скважность");
  c.showFreq = in.u8("частота");
  return c;
}

void writePage(le::Writer& out, const ConfigPage& p) {
  out.u8(p.triggerOn ? 1 : 0);
  out.u8(p.triggerChannel);
  out.u8(p.rising ? 1 : 0);
  out.u8(p.falling ? 1 : 0);
  out.u8(p.centre ? 1 : 0);
  out.u8(uint8_t(p.triggerLevel & 0xFF));
  out.u8(uint8_t(p.triggerLevel >> 8));
  out.shortText(cp1251Cut(p.triggerLevelText, kMaxShortText));
  out.u8(p.overlay ? 1 : 0);
  out.shortText(cp1251Cut(p.screenText, kMaxShortText));
  out.shortText(cp1251Cut(p.gridText, kMaxShortText));
}

ConfigPage readPage(ByteCursor& in) {
  ConfigPage p;
  p.triggerOn = in.u8("синхронизация") != 0;
  p.triggerChannel = in.u8("канал синхронизации");
  p.rising = in.u8("по нарастанию") != 0;
  p.falling = in.u8("по спаду") != 0;
  p.centre = in.u8("выравнивание") != 0;
  p.triggerLevel = in.u16("уровень синхронизации");
  p.triggerLevelText = in.shortText("уровень синхронизации, В");
  p.overlay = in.u8("наложение") != 0;
  p.screenText = in.shortText("развертка");
  p.gridText = in.shortText("сетка");
  return p;
}

ConfigRead failure(ConfigRead::Result result, const std::string& message) {
  ConfigRead read;
  read.result = result;
  read.message = message;
  return read;
}

// Percentage of the view's height, rounded, as the one byte keeps it.
uint8_t percentOf(int32_t pixels, int32_t viewHeight) {
  if (viewHeight <= 0 || pixels <= 0) return 0;
  return uint8_t(std::min<int64_t>(255, divRoundHalfEven(int64_t(pixels) * 100, viewHeight)));
}

int32_t pixelsOf(uint8_t percent, int32_t viewHeight) {
  return int32_t(divRoundHalfEven(int64_t(std::max(viewHeight, 0)) * percent, 100));
}

}  // namespace

std::vector<uint8_t> serializeConfig(const ConfigFile& config) {
  le::Writer out;
  out.raw(kConfigFileMagic, kConfigMagicBytes);
  out.u8(kConfigFileVersion);
  out.u8(1);  // reserved
  // The count is one byte: a view never holds more channels than that.
  const size_t count = std::min<size_t>(config.channels.size(), 255);
  out.u8(uint8_t(count));
  for (size_t i = 0; i < count; ++i) writeChannel(out, config.channels[i]);
  writePage(out, config.page);
  return std::move(out.bytes());
}

ConfigRead parseConfig(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < kConfigMagicBytes || std::memcmp(bytes.data(), kConfigFileMagic, kConfigMagicBytes) != 0)
    return failure(ConfigRead::BadMagic, std::string(kReadError) + " 1");
  if (bytes.size() > kConfigMagicBytes && bytes[kConfigMagicBytes] != kConfigFileVersion)
    return failure(ConfigRead::BadVersion, std::string(kReadError) + " 2");
  ByteCursor in(bytes);
  ConfigRead read;
  std::string where = "в заголовке";  // for the message
  try {
    in.raw(kConfigMagicBytes, "заголовок");
    in.u8("версия");
    in.u8("резерв");
    const uint8_t count = in.u8("число каналов");
    for (int channel = 1; channel <= count; ++channel) {
      where = "на канале " + std::to_string(channel);
      read.config.channels.push_back(readChannel(in));
    }
    where = "в настройках синхронизации и развертки";
    read.config.page = readPage(in);
  } catch (const ShortRead& e) {
    return failure(ConfigRead::Damaged, std::string(kReadError) + "\nФайл обрывается " + where + " (" + e.field() + ").");
  }
  read.result = ConfigRead::Loaded;
  return read;
}

ConfigRead readConfigFile(const std::string& path) {
  const FileBytes file = readFileBytes(path);
  if (file.state == FileBytes::Missing) return failure(ConfigRead::Unreadable, "Файл конфигурации не найден:\n" + path);
  if (file.state == FileBytes::Unreadable) return failure(ConfigRead::Unreadable, path + ":\n" + file.message);
  return parseConfig(file.bytes);
}

std::string writeConfigFile(const std::string& path, const ConfigFile& config) {
  return writeFileSafely(path, serializeConfig(config));
}

std::string configFilePath(const std::string& name) { return configFolder() + "/" + name + ".cfg"; }

bool isConfigName(const std::string& name) {
  if (name.find_first_not_of(" \t") == std::string::npos) return false;
  if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos) return false;
  return name != "." && name != "..";
}

// --- The view's side ---

std::vector<ConfigChannel> channelBlockOf(const OscModel& view) {
  std::vector<ConfigChannel> block;
  for (int position = 0; position < view.channelCount(); ++position) {
    const ChannelLine& line = view.Channels[size_t(position)];
    const TChannelRecord& ch = *line.rec;
    ConfigChannel c;
    c.id = uint8_t(ch.Id);
    c.name = line.name;
    c.rangeCode = ch.RangeCode;
    c.minValue = ch.MinValue;
    c.maxValue = ch.MaxValue;
    c.typeCode = ch.TypeCode;
    c.inverted = ch.Inverted;
    c.offsetA = view.OffsetA[size_t(position)];
    c.offsetB = view.OffsetB[size_t(position)];
    c.traceMode = ch.TraceMode;
    c.visible = view.VisibleIds[size_t(uint8_t(ch.Id))];
    c.units = ch.UnitsRec ? ch.UnitsRec->Units : std::string();
    c.scale = ch.Scale;
    c.bandPercent = percentOf(ch.BandHeight, view.Height);
    c.tracePercent = percentOf(ch.TraceHeight, view.Height);
    c.pulseMeasure = ch.PulseMeasure;
    c.pulseLevel = ch.PulseLevel;
    c.pulseLevelMode = ch.PulseLevelMode;
    c.pulseEdges = ch.PulseEdges;
    c.showDuration = ch.ShowDuration;
    c.showDuty = ch.ShowDuty;
    c.showFreq = ch.ShowFreq;
    block.push_back(std::move(c));
  }
  return block;
}

void loadChannelBlock(OscModel& view, const std::vector<ConfigChannel>& channels) {
  view.suspendRedraw();
  while (!view.Markers.empty()) view.deleteTimeMarker(view.Markers.front().get());
  view.onDropChannels();  // the functions let go of the channels first
  view.Channels.clear();
  for (const ConfigChannel& c : channels) {
    const int position = view.channelCount();
    view.addChannel(c.id, c.name, c.minValue, c.maxValue, c.rangeCode, c.typeCode, std::string());
    TChannelRecord& ch = *view.Channels.back().rec;
    ch.Inverted = c.inverted;
    view.OffsetA[size_t(position)] = c.offsetA;
    view.OffsetB[size_t(position)] = c.offsetB;
    ch.TraceMode = c.traceMode;
    view.setVisible(c.id, c.visible != 0);
    ch.UnitsRec->Units = cutUnits(c.units);
    ch.Scale = c.scale;
    ch.Color = view.Palette[size_t(std::min(position, 7) + 1)];
    if (typeWantsAverageTrace(c.typeCode)) ch.TraceMode = 1;
    ch.FilterThreshold = 0;
    ch.FilterWidth = 4;
    view.SelectedId = c.id;
    ch.BandHeight = pixelsOf(c.bandPercent, view.Height);
    ch.TraceHeight = pixelsOf(c.tracePercent, view.Height);
    ch.rebuildYLookup();
    ch.PulseMeasure = c.pulseMeasure;
    ch.PulseLevel = c.pulseLevel;
    ch.PulseLevelMode = c.pulseLevelMode;
    ch.PulseEdges = c.pulseEdges;
    ch.ShowDuration = c.showDuration;
    ch.ShowDuty = c.showDuty;
    ch.ShowFreq = c.showFreq;
  }
  view.computeBaseY();
  if (view.onResizeBitmaps) view.onResizeBitmaps();
  view.resumeRedraw();
}

bool sameChannelIds(const OscModel& view, const std::vector<ConfigChannel>& channels) {
  if (size_t(view.channelCount()) != channels.size()) return false;
  for (size_t i = 0; i < channels.size(); ++i)
    if (view.Channels[i].rec->Id != channels[i].id) return false;
  return true;
}
