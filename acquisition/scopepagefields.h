// The oscilloscope page's trigger and time-base settings as a set-up keeps
// them (configuration files store them beside the channels).
#pragma once
#include <cstdint>
#include <string>

constexpr uint8_t kNoTriggerChannel = 0xFF;

// The oscilloscope page's trigger and time base.
struct ConfigPage {
  bool triggerOn = false;                      // SynxBtn
  uint8_t triggerChannel = kNoTriggerChannel;  // item of OscChannles
  bool rising = true;                          // UPRise
  bool falling = false;                        // DownRise
  bool centre = false;                         // drCenter
  uint16_t triggerLevel = 128;                 // TriggerLevel, a sample code
  std::string triggerLevelText = "0.00";       // volts
  bool overlay = false;                        // allcenter
  std::string screenText;                      // ComboBox5
  std::string gridText;                        // ComboBox2

  bool operator==(const ConfigPage&) const = default;
};
