#include "view/oscmodel.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "recording/cp1251.h"
#include "recording/formatfloat.h"
#include "recording/recerror.h"
#include "recording/recwriter.h"

namespace {
// The layout tables hold at least this many positions; they grow with the list.
constexpr size_t kLayoutTableSize = 71;

bool isInputLine(int id) { return id >= 1 && id <= 8; }
}  // namespace

std::string badBlockMessage(int64_t block) {
  return "Ошибка при распаковке сжатого файла. Номер блока " + std::to_string(block) +
         " Будет пропущен!!!";
}

std::string cutRecordingMessage(uint32_t framesPresent, uint32_t framesClaimed) {
  return "Файл записи обрезан: в нём " + std::to_string(framesPresent) + " кадров из " +
         std::to_string(framesClaimed) + ", указанных в заголовке. Открыта уцелевшая часть.";
}

OscModel::OscModel() {
  VisibleIds.fill(1);
  ensureLayoutTables();
  store.onBadBlock = [this](int64_t block) { reportBadBlock(block); };
}

OscModel::~OscModel() = default;

void OscModel::reportBadBlock(int64_t block) {
  if (onmessage) onmessage(badBlockMessage(block));
}

void OscModel::ensureLayoutTables() {
  size_t size = std::max(kLayoutTableSize, Channels.size());
  if (BaseY.size() < size) {
    BaseY.resize(size, 0);
    OffsetA.resize(size, 0);
    OffsetB.resize(size, 0);
  }
}

// --- Lookups ---

TChannelRecord* OscModel::channelById(int id) const {
  for (const auto& line : Channels)
    if (line.rec->Id == id) return line.rec.get();
  return nullptr;
}

TChannelRecord* OscModel::channelAt(int position) const {
  if (position < 0 || position >= channelCount()) return nullptr;
  return Channels[size_t(position)].rec.get();
}

int OscModel::positionOfId(int id) const {
  if (!showingFile_ && !showingLive_) return -1;
  int found = -1;
  for (int i = 0; i < channelCount(); ++i)
    if (Channels[size_t(i)].rec->Id == id) found = i;
  return found;
}

int OscModel::idAt(int position) const {
  if (!showingFile_ && !showingLive_) return -1;
  const TChannelRecord* ch = channelAt(position);
  return ch ? ch->Id : -1;
}

bool OscModel::nameOfId(int id, std::string& name) const {
  for (const auto& line : Channels)
    if (line.rec->Id == id) {
      name = line.name;
      return true;
    }
  return false;
}

void OscModel::renameId(int id, const std::string& name) {
  for (auto& line : Channels)
    if (line.rec->Id == id) line.name = name;
}

std::string OscModel::idList() const {
  std::string list;
  for (const auto& line : Channels) {
    if (!list.empty()) list += ',';
    list += std::to_string(line.rec->Id);
  }
  return list;
}

// --- Heights and layout ---

void OscModel::setBandHeight(int id, int pixels) {
  if (TChannelRecord* ch = channelById(id)) ch->BandHeight = pixels;
  computeBaseY();
  redraw();
}

void OscModel::setTraceHeight(int id, int pixels) {
  for (auto& line : Channels) {
    TChannelRecord& ch = *line.rec;
    if (ch.Id != id || ch.TraceHeight == pixels) continue;
    ch.TraceHeight = pixels;
    ch.rebuildYLookup();
  }
  computeBaseY();
}

void OscModel::setTraceHeightAndRedraw(int id, int pixels) {
  setTraceHeight(id, pixels);
  redraw();
}

bool OscModel::isLaidOut(const TChannelRecord& ch) const {
  return !isInputLine(ch.Id) || VisibleIds[size_t(ch.Id)] != 0;
}

// The stacking rule, in one place: bands go down from yofs + LayoutTop,
// spacebetween apart, each BandHeight high; in overlay mode every channel
// shares the first band. visit(position, bandTop) sees each laid-out
// channel; the result is where the next band would begin.
template <typename Visit>
int32_t OscModel::stackBands(Visit visit) const {
  const int32_t top = yofs + LayoutTop;
  int32_t y = top;
  int32_t overlayBottom = top;
  for (size_t i = 0; i < Channels.size(); ++i) {
    const TChannelRecord& ch = *Channels[i].rec;
    if (!isLaidOut(ch)) continue;
    visit(i, y);
    if (OverlayMode)
      overlayBottom = std::max(overlayBottom, top + ch.BandHeight + spacebetween);
    else
      y += ch.BandHeight + spacebetween;
  }
  return OverlayMode ? overlayBottom : y;
}

void OscModel::computeBaseY() {
  ensureLayoutTables();
  for (auto& line : Channels) line.rec->BandTop = line.rec->BandBottom = -1;
  stackBands([this](size_t i, int32_t bandTop) {
    TChannelRecord& ch = *Channels[i].rec;
    ch.BandTop = bandTop;
    ch.BandBottom = bandTop + ch.BandHeight;
    BaseY[i] = ch.BandBottom + OffsetA[i] + OffsetB[i];
  });
}

int32_t OscModel::bandsBottom() const { return stackBands([](size_t, int32_t) {}) - LayoutTop; }

int32_t OscModel::layoutHeight() const { return bandsBottom() + yofs + spacebetween; }

int OscModel::channelPositionAt(int y) const {
  for (size_t i = 0; i < Channels.size(); ++i) {
    const TChannelRecord& ch = *Channels[i].rec;
    if (isLaidOut(ch) && ch.BandTop <= y && y <= ch.BandBottom) return int(i);
  }
  return -1;
}

int OscModel::rawLevelAt(int position, int y) const {
  const TChannelRecord* ch = channelAt(position);
  if (!ch || ch->TraceHeight == 0) return 0;
  const int v = std::clamp((BaseY[size_t(position)] - y) * 255 / ch->TraceHeight, 0, 255);
  // Height v shows code 255 - v, or v on a channel drawn inverted.
  return ch->Inverted ? v : 255 - v;
}

void OscModel::setInverted(int id, bool inverted) {
  for (auto& line : Channels)
    if (line.rec->Id == id) {
      line.rec->Inverted = inverted ? 1 : 0;
      line.rec->rebuildYLookup();
    }
}

bool OscModel::isInverted(int id) const {
  bool inverted = false;
  for (const auto& line : Channels)
    if (line.rec->Id == id) inverted = line.rec->Inverted != 0;
  return inverted;
}

void OscModel::setFilter(int id, uint8_t threshold) {
  for (auto& line : Channels)
    if (line.rec->Id == id) line.rec->FilterThreshold = threshold;
  updateSpikeFilter();
}

uint8_t OscModel::filterOf(int id) const {
  uint8_t threshold = 0;
  for (const auto& line : Channels)
    if (line.rec->Id == id) threshold = line.rec->FilterThreshold;
  return threshold;
}

void OscModel::updateSpikeFilter() {
  std::vector<SpikeFilterChannel> filter;
  int byteIndex = 0;
  for (const auto& line : Channels) {
    const TChannelRecord& ch = *line.rec;
    if (!ch.isStored()) continue;
    if (ch.FilterThreshold > 0) filter.push_back({byteIndex, ch.FilterThreshold, ch.FilterWidth});
    ++byteIndex;
  }
  store.setSpikeFilter(std::move(filter));
}

void OscModel::setVisibleIds(const std::vector<int>& ids) {
  for (int id = 1; id <= 8; ++id) VisibleIds[size_t(id)] = 0;
  for (int id : ids)
    if (isInputLine(id)) VisibleIds[size_t(id)] = 1;
  computeBaseY();
  redraw();
}

void OscModel::setVisible(int id, bool visible) {
  if (isInputLine(id)) VisibleIds[size_t(id)] = visible ? 1 : 0;
  computeBaseY();
}

bool OscModel::isVisible(int id) const {
  if (isInputLine(id)) return VisibleIds[size_t(id)] != 0;
  const TChannelRecord* ch = channelById(id);
  return ch && (ch->isStored() || ch->FuncState != 0);
}

TChFunction* OscModel::functionOf(int id) const {
  TChFunction* function = nullptr;
  for (const auto& line : Channels)
    if (line.rec->Id == id) function = line.rec->Func;
  return function;
}

// --- Adding and removing channels ---

void OscModel::addChannel(int id, const std::string& name, int32_t minValue, int32_t maxValue,
                          uint8_t rangeCode, int32_t typeCode, const std::string& comment) {
  auto ch = std::make_unique<TChannelRecord>();
  ch->ShowGrid = 1;
  ch->TraceMode = 0;
  ch->Inverted = 0;
  ch->MinValue = minValue;
  ch->MaxValue = maxValue;
  ch->RangeCode = rangeCode;
  ch->TypeCode = typeCode;
  ch->Id = id;
  ch->Comment = comment;
  ch->FilterThreshold = 0;
  ch->FilterWidth = 4;
  ch->Divisions = 5;
  // A fifth of the span per division. Whole-number division would give
  // ranges under 5 V a scale of 0: no grid and a caption of "0.00".
  ch->Scale = double(int64_t(maxValue) - minValue) / 500.0;
  ch->PulseMeasure = 0;
  ch->storedInFrame = true;
  ch->Color = defaultColor(id, channelCount());
  Channels.push_back({name, std::move(ch)});
  countStoredChannels();
  ensureLayoutTables();
  updateSpikeFilter();
  computeBaseY();
}

TChannelRecord& OscModel::addComputedChannel(int id, const std::string& name) {
  auto ch = std::make_unique<TChannelRecord>();
  ch->Id = id;
  ch->Color = clWhite;
  ch->BandHeight = 100;
  ch->Divisions = 5;
  ch->Scale = 1.0;
  ch->PointCount = 0;
  ch->storedInFrame = false;
  TChannelRecord& added = *ch;
  Channels.push_back({name, std::move(ch)});
  ensureLayoutTables();
  OffsetA[Channels.size() - 1] = OffsetB[Channels.size() - 1] = 0;
  setTraceHeight(id, 100);
  computeBaseY();
  return added;
}

TColor OscModel::positionColor(int position) const { return Palette[size_t(std::clamp(position, 0, 7) + 1)]; }

// Function channels take no byte in a frame; only the others are stored.
void OscModel::countStoredChannels() {
  storedChannelCount = int(std::count_if(Channels.begin(), Channels.end(),
                                         [](const ChannelLine& line) { return line.rec->isStored(); }));
}

// An input line has its own colour; any other id takes the colour of the
// line its list position would have, the last one's from the ninth on.
TColor OscModel::defaultColor(int id, int position) const {
  return isInputLine(id) ? Palette[size_t(id)] : Palette[size_t(std::min(position, 7) + 1)];
}

void OscModel::deleteChannel(int position) {
  if (position < 0 || position >= channelCount()) return;
  Channels.erase(Channels.begin() + position);
  countStoredChannels();
  updateSpikeFilter();
  computeBaseY();
}

int32_t OscModel::resetChannels(int32_t totalRate) {
  if (Channels.empty()) return 0;
  std::fill(OffsetA.begin(), OffsetA.end(), 0);
  for (size_t i = 0; i < Channels.size(); ++i) {
    TChannelRecord& ch = *Channels[i].rec;
    ch.Color = Palette[std::min<size_t>(i, 7) + 1];
    ch.Func = nullptr;
    ch.BandHeight = DefaultYAxisHeigth;
    setTraceHeight(ch.Id, DefaultYAxisHeigth);
  }
  if (onResizeBitmaps) onResizeBitmaps();
  countStoredChannels();
  freq_ = totalRate / std::max(1, storedChannelCount);
  return freq_;
}

// --- Values ---

long double OscModel::valueOf(uint8_t raw, int32_t minValue, int32_t maxValue) {
  return valueOfRaw(raw, minValue, maxValue);
}

long double OscModel::valueAt(int position, uint8_t raw) const {
  const TChannelRecord* ch = channelAt(position);
  if (!ch) return 0;
  return valueOfRaw(ch->Inverted ? uint8_t(255 - raw) : raw, ch->MinValue, ch->MaxValue);
}

std::string OscModel::valueTextOf(int position, uint8_t raw) const {
  if (!channelAt(position)) return "";
  return formatFloat("0.00", double(valueAt(position, raw)));
}

long double OscModel::recordingDuration() const {
  return freq_ > 0 ? (long double)filelen / freq_ : 0;
}

void OscModel::redraw() {
  if (suspendCount_ == 0 && onRedraw) onRedraw();
}

// --- Markers ---

void OscModel::deleteTimeMarker(TMarkerInfo* marker) {
  auto it = std::find_if(Markers.begin(), Markers.end(),
                         [marker](const auto& m) { return m.get() == marker; });
  if (it == Markers.end()) return;
  marker->text.clear();
  if (ondeletemarker) ondeletemarker(*marker);
  Markers.erase(it);
  redraw();
}

TMarkerInfo& OscModel::addTimeMarker(uint32_t frame, TColor color) {
  int32_t number = 0;
  for (const auto& m : Markers) number = std::max(number, m->number);
  auto marker = std::make_unique<TMarkerInfo>();
  marker->number = number + 1;
  marker->position = frame;
  marker->time = freq_ > 0 ? double(frame) / freq_ : 0;
  marker->color = color;
  Markers.push_back(std::move(marker));
  TMarkerInfo& added = *Markers.back();
  placeTimeMarkers();
  if (onaddmarker) onaddmarker(added);
  return added;
}

void OscModel::setShownSpan(const ShownSpan& span) {
  shown_ = span;
  placeTimeMarkers();
}

void OscModel::placeTimeMarkers() {
  for (const auto& m : Markers) {
    const std::optional<int32_t> x =
        shown_.shown && showingFile_
            ? timeMarkerX(m->position, shown_.position, shown_.samplesPerScreen, shown_.plotWidth, shown_.plotLeft)
            : std::nullopt;
    m->onScreen = x ? 1 : 0;
    if (x) m->x = *x;
  }
}

namespace {
// Hit rectangles relative to a marker's point.
constexpr TRect kVerticalMarkerHit{-7, -1, 7, 7};
constexpr TRect kHorizontalMarkerHit{-1, -7, 7, 7};
}  // namespace

TMarkerAInfo* OscModel::addChannelMarker(int channelId, bool hidden, uint8_t orientation, int32_t position,
                                         TColor color, const std::string& name, int32_t value) {
  TChannelRecord* ch = channelById(channelId);
  if (!ch) return nullptr;
  auto marker = std::make_unique<TMarkerAInfo>();
  marker->channelId = uint8_t(channelId);
  marker->hidden = hidden ? 1 : 0;
  marker->orientation = orientation;
  marker->position = position;
  marker->color = color;
  marker->name = name;
  marker->value2 = value;
  marker->hitRect = orientation == 1 ? kVerticalMarkerHit : kHorizontalMarkerHit;
  ch->AmpMarkers.push_back(std::move(marker));
  return ch->AmpMarkers.back().get();
}

void OscModel::deleteChannelMarker(TMarkerAInfo* marker) {
  for (auto& line : Channels) {
    auto& list = line.rec->AmpMarkers;
    auto it = std::find_if(list.begin(), list.end(), [marker](const auto& m) { return m.get() == marker; });
    if (it != list.end()) {
      list.erase(it);
      return;
    }
  }
}

TMarkerAInfo* OscModel::addBaseMarker(bool hidden, int32_t x, TColor color, const std::string& name) {
  return addBaseMarker(hidden, x, kVerticalMarkerHit, color, name);
}

TMarkerAInfo* OscModel::addBaseMarker(bool hidden, int32_t value, const TRect& hitRect, TColor color,
                                      const std::string& name) {
  auto marker = std::make_unique<TMarkerAInfo>();
  marker->hidden = hidden ? 1 : 0;
  marker->position = value;
  marker->hitRect = hitRect;
  marker->color = color;
  marker->name = name;
  marker->orientation = 1;
  baseMarkers.push_back(marker.get());
  baseMarkerStore_.push_back(std::move(marker));
  return baseMarkers.back();
}

void OscModel::removeBaseMarker(TMarkerAInfo* marker) {
  baseMarkers.erase(std::remove(baseMarkers.begin(), baseMarkers.end(), marker), baseMarkers.end());
}

bool OscModel::hasBaseMarker(const TMarkerAInfo* marker) const {
  return std::find(baseMarkers.begin(), baseMarkers.end(), marker) != baseMarkers.end();
}

void OscModel::createBaseMarkers() {
  baseMarkerStore_.clear();
  baseMarkers.clear();
  addBaseMarker(false, InfoPanelWidth + xofs + 20, m1color, "A");
  addBaseMarker(false, Width - xofs - 20, m2color, "B");
}

// --- Loading ---

void OscModel::takeSummary(std::shared_ptr<const MinMaxSummary> built) {
  if (!built) return;
  summary = std::move(built);
  for (int64_t block : summary->badBlocks) store.noteBadBlock(block);
}

void OscModel::Close() {
  store.close();
  summary.reset();
  if (onResizeBitmaps && !Channels.empty()) onResizeBitmaps();
  filename_.clear();
  showingFile_ = false;
  showingLive_ = false;
  shown_ = {};
  setLiveFrames(nullptr, 0, 0);
  onDropChannels();
  Channels.clear();
  storedChannelCount = 0;
  filelen = 0;
  freq_ = 0;
  freqDiv = 0;
  redraw();
}

void OscModel::resetForLoad(int mode) {
  showingFile_ = false;
  showingLive_ = mode != kShowRecording;
  shown_ = {};
  setLiveFrames(nullptr, 0, 0);
  paintingOn = true;
  timeAxisOn = true;
  SelectedId = -1;
  rebuildChannel = -1;
  readoutColumn = -1;
  VisibleIds.fill(1);
  LayoutTop = 0;
  blockRates.clear();
  onDropChannels();
  Channels.clear();
  while (!Markers.empty()) deleteTimeMarker(Markers.front().get());
}

void OscModel::addChannelFromDescriptor(const ChannelDescriptor& d, int version) {
  auto ch = std::make_unique<TChannelRecord>();
  ch->Id = d.id;
  ch->RangeCode = d.rangeCode;
  ch->MinValue = d.minValue;
  ch->MaxValue = d.maxValue;
  ch->TypeCode = d.typeCode;
  ch->Comment = cp1251::toUtf8(d.comment);
  ch->UnitsRec->ValueFormat = "0.00";
  ch->UnitsRec->Factor = 1;
  if (version < kVersion240) {
    ch->Divisions = d.rangeCode == 0 ? 6 : 5;
    ch->Scale = double(d.maxValue - int64_t(d.minValue)) / (ch->Divisions * 100.0);
    ch->UnitsRec->Units = "В";
  } else {
    ch->UnitsRec->Units = cp1251::toUtf8(d.units);
    ch->Scale = d.scale;
    ch->TraceMode = d.traceMode;
  }
  ch->Inverted = 0;  // the stored flag is not applied
  if (typeWantsAverageTrace(d.typeCode)) ch->TraceMode = 1;
  ch->Func = nullptr;
  ch->ShowGrid = 1;
  ch->FilterThreshold = 0;
  ch->FilterWidth = 4;
  ch->storedInFrame = true;
  Channels.push_back({cp1251::toUtf8(d.name), std::move(ch)});
  SelectedId = d.id;
  if (onreadfile) onreadfile(d.id, Channels.back().name, d.rangeCode, Channels.back().rec->Comment, d.typeCode);
}

void OscModel::readRecording(const std::string& path, int mode, int64_t startPosition) {
  Close();
  resetForLoad(mode);
  createBaseMarkers();
  try {
    store.open(path, mode != kHeaderOnly);
    const RecordingHeader& header = store.header();
    filename_ = path;
    showingFile_ = mode == kShowRecording;
    showingLive_ = mode != kShowRecording;
    for (const auto& d : header.channels) addChannelFromDescriptor(d, header.version);

    ensureLayoutTables();
    std::fill(OffsetA.begin(), OffsetA.end(), 0);
    std::fill(OffsetB.begin(), OffsetB.end(), 0);
    for (size_t i = 0; i < Channels.size(); ++i) {
      TChannelRecord& ch = *Channels[i].rec;
      ch.Color = defaultColor(ch.Id, int(i));
      ch.BandHeight = DefaultYAxisHeigth;
      setTraceHeight(ch.Id, DefaultYAxisHeigth);
    }

    for (const auto& stored : header.markers) {
      auto marker = std::make_unique<TMarkerInfo>();
      marker->color = stored.color;
      marker->x = stored.x;
      marker->number = stored.number;
      marker->position = stored.position;
      marker->time = stored.time;
      marker->onScreen = stored.onScreen;
      marker->text = cp1251::toUtf8(stored.text);
      Markers.push_back(std::move(marker));
      if (onaddmarker) onaddmarker(*Markers.back());
    }

    storedChannelCount = store.channelCount();
    filelen = store.filelen();
    freq_ = store.freq();
    freqDiv = store.freqDiv();
    updateSpikeFilter();
  } catch (...) {
    Close();
    throw;
  }
  if (store.cutShort() && onmessage) onmessage(cutRecordingMessage(store.filelen(), store.claimedLength()));

  if (mode == kShowRecording) {
    if (onResizeBitmaps) onResizeBitmaps();
    if (onShowLoaded)
      onShowLoaded(startPosition);
    else
      seekToFrame(uint64_t(std::max<int64_t>(0, startPosition)));
  } else if (mode == kStreamRecording) {
    store.seekToBlock(0);
  }
}

int64_t OscModel::seekToFrame(uint64_t frame) {
  const int32_t framesPerBlock = store.samplesPerBlock();
  if (framesPerBlock <= 0) return 0;
  store.seekToBlock(int64_t(frame / uint64_t(framesPerBlock)));
  return int64_t(frame % uint64_t(framesPerBlock)) * storedChannelCount;
}

uint8_t OscModel::rawSample(uint64_t frame, int channel, bool filtered) {
  if (showingLive_ && LiveBuffer) {
    if (channel < 0 || channel >= storedChannelCount || frame > uint64_t(INT64_MAX)) return 0;
    int64_t run = 0;
    const uint8_t* bytes = liveRun(int64_t(frame), run);
    return bytes ? bytes[channel] : 0;
  }
  return store.rawSample(frame, channel, filtered);
}

void OscModel::setLiveFrames(const uint8_t* buffer, int64_t first, int64_t count, int64_t ringFrames) {
  LiveBuffer = buffer;
  liveFirst = first;
  liveCount = buffer ? std::max<int64_t>(count, 0) : 0;
  liveRingFrames = std::max<int64_t>(ringFrames, 0);
  // A ring holds at most itself.
  if (liveRingFrames > 0) liveCount = std::min(liveCount, liveRingFrames);
}

const uint8_t* OscModel::liveRun(int64_t frame, int64_t& run) const {
  run = 0;
  if (!LiveBuffer || frame < 0 || frame < liveFirst || frame - liveFirst >= liveCount) return nullptr;
  const int64_t n = std::max(1, storedChannelCount);
  const int64_t held = liveFirst + liveCount - frame;  // frames from this one to the newest
  if (liveRingFrames <= 0) {
    run = held;
    return LiveBuffer + (frame - liveFirst) * n;
  }
  const int64_t at = frame % liveRingFrames;
  run = std::min(held, liveRingFrames - at);
  return LiveBuffer + at * n;
}

// --- Writing ---

std::vector<ChannelDescriptor> OscModel::storedDescriptors() const {
  std::vector<ChannelDescriptor> descriptors;
  for (const auto& line : Channels) {
    const TChannelRecord& ch = *line.rec;
    if (!ch.isStored()) continue;
    ChannelDescriptor d;
    d.id = uint8_t(ch.Id);
    d.name = cp1251::fromUtf8(line.name);
    d.rangeCode = ch.RangeCode;
    d.minValue = ch.MinValue;
    d.maxValue = ch.MaxValue;
    d.typeCode = ch.TypeCode;
    d.inverted = ch.Inverted;
    d.traceMode = ch.TraceMode;
    d.units = ch.storedUnits() ? cp1251::fromUtf8(ch.storedUnits()->Units) : std::string();
    d.scale = ch.Scale;
    d.comment = cp1251::fromUtf8(ch.Comment);
    descriptors.push_back(std::move(d));
  }
  return descriptors;
}

std::vector<StoredMarker> OscModel::storedMarkers() const {
  std::vector<StoredMarker> markers;
  for (const auto& m : Markers)
    markers.push_back({m->color, m->x, m->number, m->position, m->time, m->onScreen,
                       cp1251::fromUtf8(m->text)});
  return markers;
}

RecordingSource OscModel::sourceForWriting() {
  if (!showingFile_ || !store.fileKeptOpen()) throw RecordingError("нет открытой записи");
  RecordingSource source{store, storedDescriptors(), storedMarkers(), freq_, filelen};
  for (const auto& line : Channels)
    if (line.rec->isStored())
      source.valueFormats.push_back(line.rec->storedUnits() ? line.rec->storedUnits()->ValueFormat : "0.00");
  source.onmessage = onmessage;
  return source;
}

void OscModel::writeRecording(const std::string& path, bool asText, uint64_t first, uint64_t second,
                              bool spikeFilter) {
  RecordingSource source = sourceForWriting();
  if (asText)
    writeRecordingText(path, source);
  else
    writeRecordingFile(path, source, first, second, spikeFilter);
}

void OscModel::writeCompressedRecording(const std::string& path) {
  RecordingSource source = sourceForWriting();
  ::writeCompressedRecording(path, source);
}
