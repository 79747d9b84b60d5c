// The oscilloscope without a window: a recording replayed through the same
// loop, source and view as the oscilloscope page, drawn offscreen. The
// command `korvid-cli scope` and the tests run it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "acquisition/oscilloscope.h"

class ToscDrawWindow;

struct ScopeOptions {
  std::string file;
  int channelId = 0;  // the sync channel's number in the recording
  double levelVolts = 0;
  bool rising = true;   // a voltage rising through the level (UPRise)
  bool centre = false;  // CentreSinx
  int32_t screenMs = 20;
  int64_t screens = 10;  // stop after this many drawn screens
  int width = 1280, height = 800;
  int delayMs = 10;    // USBDelayEdit: the reading delay, as the settings page's default
  bool paced = false;  // wait between steps as the page does
  std::function<void(const std::string& text)> onmessage;  // the source's messages
};

struct ScopeResult {
  int64_t screens = 0;
  double wallSeconds = 0;      // time the run took
  double replayedSeconds = 0;  // recording time read from the source
};

// Throws std::runtime_error with a text for the user when the file is not a
// recording, the channel is not in it, or no screen appears within two
// passes through the recording.
ScopeResult runScope(const ScopeOptions& options,
                     const std::function<void(const OscScreen& screen, ToscDrawWindow& view)>& onScreen);
