/*
 * Turns the motor tester's settings, display state and pass results into view changes and a
 * drawing list, without a window. SetupMotorDisplay builds the channels for the parade or the
 * raster and records the built layout in state.LayoutState. applyMotorLayout then shares out the
 * height, and setMotorInversion rebuilds each channel's code-to-pixel table after a pass.
 * buildMotorScene and motorBarsOf read that same model and state, so band positions and colours
 * come from the layout applied last. checkMotorRecording checks a replay's channels, and
 * makeMotorTexts formats the per-cylinder texts.
 */
#include "acquisition/motordisplay.h"

#include <algorithm>

#include "acquisition/livestart.h"
#include "recording/formatfloat.h"
#include "view/drawpass.h"
#include "view/oscmodel.h"

namespace {

// One division of the pickup is 1 kV.
constexpr int32_t kKilovoltDivisions = 30;
// Units per grid step given to every pickup channel, in the parade and in the raster alike.
constexpr double kPickupScale = 0.5;

constexpr TColor kSeparatorColor = 0x808080;
constexpr TColor kAttenuationColor = 0xF0CAA6;
// The level lines while a level bar moves, or while the sync edge is
// missing: they cover the first thousand pixels, where the parade's first
// cylinders are.
constexpr int32_t kLevelLineLeft = 10, kLevelLineRight = 1000;
// Number texts sit this far above the pickup band's bottom.
constexpr int32_t kNumbersAboveBandBottom = 160;

// Lower codes are higher voltages: code 0 gives +15 kV, 255 gives -15 kV.
std::string kilovolts(const char* pattern, int code) { return formatFloat(pattern, kilovoltsOfCode(code)); }

// Always deletes the last position until none is left.
void removeAllChannels(OscModel& model) {
  while (model.channelCount() > 0) model.deleteChannel(model.channelCount() - 1);
}

void addChannel(OscModel& model, int id, const MotorChannelSpec& spec) {
  model.addChannel(id, spec.name, spec.minValue, spec.maxValue, spec.rangeCode, spec.typeCode, spec.comment);
  // A spec scale of 0 keeps the view's default for the range; only a positive one overrides the
  // new channel's Scale.
  if (spec.scale > 0) model.channelAt(model.channelCount() - 1)->Scale = spec.scale;
}

// Code heights follow the base line the traces are drawn on.
int32_t heightOfCode(const OscModel& model, int position, uint8_t code) {
  // The base line minus the code's YLookup offset, so the height follows the current band heights
  // and inversion.
  return model.BaseY[size_t(position)] - model.channelAt(position)->YLookup[code];
}

void addLevelLine(MotorScene& scene, const OscModel& model, int position, uint8_t code, TColor color, int32_t left) {
  // A negative position (the channel is not in the view) draws nothing.
  if (position < 0) return;
  const int32_t y = heightOfCode(model, position, code);
  scene.lines.push_back({left, y, kLevelLineRight, y, color, true});
}

void addNoSyncTexts(MotorScene& scene, const MotorDisplayState& state) {
  scene.texts.push_back({51, 101, "НЕТ СИНХРОНИЗАЦИИ!", 24, true, clRed});
  if (!state.MtSynxVisible) {
    scene.texts.push_back({81, 135, "Включите видимость синхроканала", 12, false, clRed});
    scene.texts.push_back({45, 151, "и настройте уровень синхронизации вручную!", 12, false, clRed});
  } else {
    scene.texts.push_back({51, 135, "Настройте уровень синхронизации вручную!", 12, false, clRed});
  }
}

}  // namespace

const char* const kMotorOpenFailed = "Ошибка открытия файла!";

std::string checkMotorRecording(const OscModel& model, bool dis, std::vector<MotorChannelSpec>& channels) {
  // Cleared first, so every rejection returns an empty list.
  channels.clear();
  // The empty check comes before the version check, so a file with no channels gets the
  // open-failure message whatever its version.
  if (model.channelCount() == 0 || model.freq() <= 0) return kMotorOpenFailed;
  if (model.store.version() <= 1) return kOnlyKorvidRecordings;
  // The count must equal motorChannels(dis); the message names the two or three channels this mode
  // wants.
  if (model.channelCount() != motorChannels(dis))
    return dis ? "В этом режиме можно открывать только файлы с тремя записанными каналами 1,2 и 3"
               : "В этом режиме можно открывать только файлы с двумя записанными каналами 1 и 2";
  for (const auto& line : model.Channels) {
    const TChannelRecord& ch = *line.rec;
    channels.push_back({ch.Id, line.name, ch.MinValue, ch.MaxValue, ch.RangeCode, ch.TypeCode, ch.Comment, ch.Scale});
  }
  return "";
}

MotorTexts makeMotorTexts(const MotorResults& results, int count) {
  MotorTexts texts;
  // Clamped to 1..kMotorPositions, so a count of 0 still gives one cylinder's texts and count is
  // never -1 here.
  texts.count = std::clamp(count, 1, kMotorPositions);
  for (int i = 0; i < texts.count; ++i) {
    const CylinderResult& r = results[size_t(i)];
    // The lowest code is the highest voltage.
    texts.cylinder[size_t(i)] = {kilovolts(" 0.0 kv", r.PeakCodeMin), kilovolts(" 0.0 kv", r.PeakCodeMax),
                                 (r.PeakCode == 0 ? ">=" : "") + kilovolts("0.0 kv", r.PeakCode),
                                 kilovolts("0.0 kv", r.BurnCode), formatFloat("0.00 ms", r.BurnTimeMs)};
  }
  return texts;
}

// --- Channels and layout ---

MotorViewSetup SetupMotorDisplay(OscModel& model, MotorDisplayState& state, const MotorSettings& settings,
                                 int32_t totalRate) {
  MotorViewSetup setup;
  const int n = settings.channels();
  const int count = settings.count();
  const int32_t ms = settings.screenMs();
  // Without channel specs nothing in the model or state changes and every field of the result
  // stays zero.
  if (state.channels.empty()) return setup;
  if (!settings.raster) {
    // The parade is rebuilt only when it was not the layout built last; colours, screen length and
    // ticks are set on every call.
    if (state.LayoutState != 1) {
      model.OverlayMode = false;
      // A view that holds another layout's channels gets the tester's own.
      if (model.channelCount() != n) {
        removeAllChannels(model);
        for (int k = 0; k < n; ++k) {
          // Position k takes spec k, or the last spec when there are fewer: 3 channels from 2
          // specs give positions 1 and 2 the second spec.
          const MotorChannelSpec& spec = state.channels[size_t(std::min<int>(k, int(state.channels.size()) - 1))];
          addChannel(model, spec.id, spec);
        }
      }
      TChannelRecord* pickup = model.channelAt(0);
      pickup->Scale = kPickupScale;
      pickup->Divisions = kKilovoltDivisions;
      // The last position becomes the sync clamp under SyncChannel's id, which positionOfId looks
      // up later.
      model.channelAt(model.channelCount() - 1)->Id = state.SyncChannel;
      setup.rebuilt = true;
      setup.applyLayout = true;
    }
    model.channelAt(model.channelCount() - 1)->Color = state.synhroMTColor;
    model.channelAt(0)->Color = state.hotSparkColor;
    // E.g. 4 cylinders with 20 ms windows give an 80 ms screen and a 200 tick interval (20 ms in
    // tenths).
    setup.screenLengthMs = ms * count;
    setup.ticksTime = ms * 10;  // a tick between two cylinders' windows
    state.LayoutState = 1;
  } else {
    // Raster: ids 1..count all from the first spec, rebuilt only when the channel count differs
    // from the cylinder count.
    if (model.channelCount() != count) {
      removeAllChannels(model);
      for (int id = 1; id <= count; ++id) addChannel(model, id, state.channels.front());
    }
    for (const auto& line : model.Channels) {
      line.rec->Scale = kPickupScale;
      line.rec->Divisions = kKilovoltDivisions;
    }
    // The raster never shows the sync clamp, so its level line and its share of the height are
    // skipped.
    state.MtSynxVisible = false;
    for (int id = 1; id <= 8; ++id) model.setVisible(id, true);
    model.OverlayMode = true;
    // One window per screen: 20 ms gives a 40 tick interval, 4 ms.
    setup.screenLengthMs = ms;
    setup.ticksTime = ms * 2;  // a fifth of the window
    state.LayoutState = 2;
    setup.applyLayout = true;
  }
  // Every display frame is one scan of the cycle, whatever the layout.
  model.setLiveRate(totalRate / n);
  // Clamped by displayScreenBytes to the display record's size.
  setup.screenBytes = displayScreenBytes(settings, totalRate);
  return setup;
}

void applyMotorLayout(OscModel& model, const MotorDisplayState& state, const MotorSettings& settings,
                      int32_t viewHeight) {
  const int count = model.channelCount();
  if (count == 0) return;
  // The height left for bands: e.g. 600 minus a top offset of 10 and 2 channels times a spacing of
  // 5 gives 580.
  const int32_t f = viewHeight - model.yofs - count * model.spacebetween;
  // Every band offset goes back to 0 before the heights are given.
  std::fill(model.OffsetB.begin(), model.OffsetB.end(), 0);
  auto give = [&](int position, int32_t pixels) {
    TChannelRecord* ch = model.channelAt(position);
    if (!ch) return;
    // At least one pixel, so a small view still gets a band; a position the model lacks is
    // skipped.
    pixels = std::max(pixels, 1);
    ch->BandHeight = pixels;
    ch->TraceHeight = pixels;
    ch->rebuildYLookup();
  };
  if (settings.raster) {
    for (int i = 0; i < count; ++i) give(i, viewHeight - model.yofs - model.spacebetween);
  } else if (state.MtSynxVisible) {
    const int sync = model.positionOfId(state.SyncChannel);
    if (settings.dis) {
      // DIS: both pickups get three quarters each, e.g. 435 of 580.
      give(0, f * 3 / 4);
      give(1, f * 3 / 4);
    } else {
      // Divides before multiplying: f = 582 gives 435 and 145, where f * 3 / 4 would give 436.
      give(0, (f / 4) * 3);
      give(1, f / 4);
    }
    if (sync >= 0) give(sync, f / 4);
    // Only channel 1 and the sync clamp stay visible; any other id is hidden, even one given a
    // height above.
    for (int id = 1; id <= 8; ++id) model.setVisible(id, id == 1 || id == state.SyncChannel);
  } else {
    give(0, f);
    for (int id = 1; id <= 8; ++id) model.setVisible(id, id == 1);
  }
  // Base lines are computed only after every height is set, since they follow from them.
  model.computeBaseY();
}

void setMotorInversion(OscModel& model, const MotorDisplayState& state, const MotorSettings& settings) {
  for (int i = 0; i < model.channelCount(); ++i) {
    TChannelRecord& ch = *model.channelAt(i);
    // In the raster no trace counts as the sync clamp, even one whose Id equals SyncChannel, so
    // all take MTInv.
    const bool sync = !settings.raster && ch.Id == state.SyncChannel;
    ch.Inverted = (sync ? settings.MTinv2 : settings.MTInv) ? 1 : 0;
    // Rebuilt after the flag changes, so code heights and level lines follow the new polarity.
    ch.rebuildYLookup();
  }
}

// --- The picture ---

int32_t MotorGeometry::plotWidth() const { return plotWidthFor(W, X0, P); }

MotorGeometry MotorGeometry::of(const OscModel& model, int32_t width, int32_t height) {
  MotorGeometry g;
  g.W = width;
  g.H = height;
  g.X0 = model.xofs;
  g.Y0 = model.yofs;
  g.P = model.InfoPanelWidth;
  return g;
}

MotorBars motorBarsOf(const OscModel& model, const MotorSettings& settings, const MotorDisplayState& state) {
  // No pass shown yet gives empty bars.
  if (!state.havePass) return {};
  const int count = settings.count();
  std::vector<TColor> traceColors;
  // Only the raster passes trace colours; the parade's empty list leaves motorBars on its chart
  // colours.
  if (state.LayoutState == 2)
    for (int i = 0; i < count && i < model.channelCount(); ++i) traceColors.push_back(model.channelAt(i)->Color);
  return motorBars(state.Pass.results, count, state.firingOrder, traceColors);
}

MotorScene buildMotorScene(const OscModel& model, const MotorGeometry& g, const MotorSettings& settings,
                           const MotorDisplayState& state) {
  MotorScene scene;
  // Nothing is drawn over the traces before the first pass is shown.
  if (!state.havePass) return scene;
  const int count = settings.count();
  const bool raster = state.LayoutState == 2;
  // Columns follow the plot, so that in the parade column i is exactly
  // cylinder i's window.
  scene.columnWidth = g.plotWidth() / count;
  const std::vector<std::string> labels = firingOrderLabels(state.firingOrder, count);
  const int pickup = model.positionOfId(1);
  const MotorResults& results = state.Pass.results;
  for (int i = 1; i <= count; ++i) {
    const int32_t x = scene.columnWidth * (i - 1) + g.X0 + g.P;
    // Labels follow the full view width, not the plot: W = 900 and 4 cylinders put cylinder 1's
    // label at 185.
    const int32_t label = (g.W / count) * i - 40;
    scene.columnX.push_back(x);
    // Separators stand before every column but the first; in the raster they stop at a fifth of
    // the height.
    if (i > 1) scene.lines.push_back({x, g.Y0, x, raster ? g.H / 5 : g.H - g.Y0, kSeparatorColor, false});
    scene.texts.push_back({label, g.Y0 + 10, labels[size_t(i - 1)], 25, true, clWhite});
    if (raster && model.channelCount() >= i) {
      // The trace's colour beside its number (the charts' bars take it too).
      scene.rects.push_back({label - 10, g.Y0 + 50, label + 30, g.Y0 + 75, model.channelAt(i - 1)->Color});
    }
    const CylinderResult& r = results[size_t(i - 1)];
    // Texts are indexed like results, so state.Texts must have been made for at least count
    // cylinders.
    const std::array<std::string, 5>& t = state.Texts.cylinder[size_t(i - 1)];
    scene.texts.push_back({x + 10, g.Y0 + 20, "max" + t[0], 12, false, clYellow});
    scene.texts.push_back({x + 10, g.Y0 + 40, "min" + t[1], 12, false, clYellow});
    // Numbers of a cylinder whose spark was not found turn red.
    const TColor numbers = r.CylinderMissing ? clRed : clAqua;
    if (pickup >= 0) {
      const int32_t yb = model.channelAt(pickup)->BandBottom - kNumbersAboveBandBottom;
      // Breakdown, burn duration and burn voltage go down the band in that order: t[2], t[4],
      // t[3].
      scene.texts.push_back({x + 10, yb + 60, t[2], 17, false, numbers});
      scene.texts.push_back({x + 10, yb + 92, t[4], 17, false, numbers});
      scene.texts.push_back({x + 10, yb + 124, t[3], 17, false, numbers});
    }
    // The attenuation mark is drawn only while it is watched and its level comes from the
    // measurement, not from the user.
    if (state.Watch25 && !settings.attenuationByHand && pickup >= 0) {
      const int32_t y = heightOfCode(model, pickup, r.BurnLevelCode);
      scene.lines.push_back({x, y, x + scene.columnWidth, y, kAttenuationColor, false});
    }
  }
  // Level lines show only while running, after a level bar moved or while the sync edge is
  // missing.
  if (state.Running && (state.showLevels || state.NoSync)) {
    if (state.MtSynxVisible && !raster)
      addLevelLine(scene, model, model.positionOfId(state.SyncChannel), settings.syncLevel, clAqua, kLevelLineLeft);
    addLevelLine(scene, model, pickup, settings.breakdownLevel, clRed, kLevelLineLeft);
    // Starts two pixels further right than the other level lines.
    addLevelLine(scene, model, pickup, settings.attenuationLevel, clAqua, kLevelLineLeft + 2);
  }
  // Added last, so the no-sync warning sits above everything else in the list.
  if (state.NoSync) addNoSyncTexts(scene, state);
  return scene;
}
