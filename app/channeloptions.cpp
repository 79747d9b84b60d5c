#include "app/channeloptions.h"

#include <cmath>

#include "common/numbertext.h"

PulseEncoding encodeEdgeButtons(const EdgeButtons& buttons, int32_t levelMode) {
  PulseEncoding e;
  e.PulseLevelMode = levelMode;
  auto add = [&e](bool down, int32_t flags, int32_t mode, bool duty) {
    if (!down) return;
    e.PulseEdges |= flags;
    e.PulseLevelMode = mode;
    e.dutyEnabled = duty;
  };
  add(buttons.SPUPBtn, kRisingEdgeFlags, 1, false);
  add(buttons.SPDOWNBTN, kFallingEdgeFlags, 1, false);
  add(buttons.SPUPDOWNBTN, kRisingEdgeFlags, 2, true);
  add(buttons.SPDOWNUPBtn, kFallingEdgeFlags, 2, true);
  e.PulseMeasure = buttons.any() ? 1 : 0;
  return e;
}

EdgeButtons edgeButtonsOf(uint8_t pulseMeasure, int32_t pulseEdges, int32_t pulseLevelMode) {
  EdgeButtons b;
  if (!pulseMeasure) return b;
  const bool rising = pulseEdges & 0x40, falling = pulseEdges & 0x80;
  b.SPUPBtn = rising && pulseLevelMode == 1;
  b.SPDOWNBTN = falling && pulseLevelMode == 1;
  b.SPUPDOWNBTN = rising && pulseLevelMode == 2;
  b.SPDOWNUPBtn = falling && pulseLevelMode == 2;
  return b;
}

std::optional<int32_t> limitFromText(std::string_view text) {
  if (text == "-") return std::nullopt;
  return hundredthsOf(readNumberText(text));
}

double scaleFromText(std::string_view text) {
  const double value = readNumberText(text);
  return std::isfinite(value) ? value : 0;
}
