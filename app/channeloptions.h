// The rules of the channel options window (TChannelForm) that need no
// window: how the four edge buttons encode pulse measuring, and how the
// limit and division fields are read.
//
//   button down    PulseEdges bits   PulseLevelMode   duty cycle box
//   SPUPBtn        0x4C              1                cleared, disabled
//   SPDOWNBTN      0x8C              1                cleared, disabled
//   SPUPDOWNBTN    0x4C              2                enabled
//   SPDOWNUPBtn    0x8C              2                enabled
//
// Several buttons down combine their bits; the last of them in this order
// sets the mode and the duty box.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

constexpr int32_t kRisingEdgeFlags = 0x4C;
constexpr int32_t kFallingEdgeFlags = 0x8C;

struct EdgeButtons {
  bool SPUPBtn = false;
  bool SPDOWNBTN = false;
  bool SPUPDOWNBTN = false;
  bool SPDOWNUPBtn = false;
  bool any() const { return SPUPBtn || SPDOWNBTN || SPUPDOWNBTN || SPDOWNUPBtn; }
  bool operator==(const EdgeButtons&) const = default;
};

struct PulseEncoding {
  uint8_t PulseMeasure = 0;
  int32_t PulseEdges = 0;
  int32_t PulseLevelMode = 1;
  std::optional<bool> dutyEnabled;  // nothing: the duty box stays as it is
};
// `levelMode` is kept when no button is down.
PulseEncoding encodeEdgeButtons(const EdgeButtons& buttons, int32_t levelMode);
// The buttons that show a channel's setting; all up without pulse measuring.
EdgeButtons edgeButtonsOf(uint8_t pulseMeasure, int32_t pulseEdges, int32_t pulseLevelMode);

// A limit field (MinValE, MaxValE) as hundredths: nothing (keep the old
// value) for exactly "-", which is where typing a negative number starts,
// and for a number too large for the field; an unreadable text is 0.
std::optional<int32_t> limitFromText(std::string_view text);
// The division field (MySuperEdit4): unreadable is 0.
double scaleFromText(std::string_view text);
