/*
 * Implements the pieces every oscilloscope start shares. LiveSource borrows the registered
 * CurrentSource, or makes its own and registers it, and undoes that registration when it releases
 * or is destroyed. loadReplayChannels reads a recording's header into the display and rejects it
 * by version or when it is empty.
 */
#include "acquisition/livestart.h"

#include <exception>

#include "acquisition/device.h"
#include "acquisition/oscilloscope.h"
#include "view/oscmodel.h"

const char* const kOnlyKorvidRecordings = "Тут открываются файлы только Korvid";

namespace {
// Recordings of versions 0 and 1 come from other programs.
constexpr int kFirstReplayableVersion = 2;
}  // namespace

LiveSource::~LiveSource() {
  // Clears the handler so a source that outlives this object no longer calls into it.
  if (source_) source_->onmessage = nullptr;
  // Only a source this object made is unregistered; a borrowed one stays current.
  if (own_ && CurrentSource == own_.get()) CurrentSource = nullptr;
}

TAT89DriverLoader& LiveSource::take() {
  if (source_) return *source_;
  if (CurrentSource) {
    source_ = CurrentSource;
  } else {
    // The source is registered as current as soon as it is made, so later starts borrow it.
    own_ = std::make_unique<TAT89DriverLoader>();
    source_ = CurrentSource = own_.get();
  }
  return *source_;
}

void LiveSource::haltInstrument(bool replaying) {
  if (!source_ || replaying) return;
  source_->Halt();
  source_->SetMode(kModeStop);
}

void LiveSource::release(bool replayed) {
  if (!source_) return;
  if (!replayed) {
    source_->Halt();
    source_->SetMode(kModeStop);
  }
  source_->Close();
  source_->onmessage = nullptr;
  source_ = nullptr;
  if (own_) {
    if (CurrentSource == own_.get()) CurrentSource = nullptr;
    own_.reset();
  }
}

std::string loadReplayChannels(OscDisplay& display, const std::string& path) {
  try {
    display.loadRecordingHeader(path);
  } catch (const std::exception&) {  // not a recording, or a damaged one
    return kOnlyKorvidRecordings;
  }
  OscModel& model = display.Model();
  if (model.store.version() < kFirstReplayableVersion) return kOnlyKorvidRecordings;
  if (model.channelCount() == 0 || model.freq() <= 0) return "В записи нет каналов";
  // The rate passed on is freq() times channelCount(), e.g. 10,000 and 3 channels give 30,000.
  model.resetChannels(model.freq() * model.channelCount());
  return "";
}

int32_t gridTicksTime(int32_t screenMs) {
  // A fifth of the screen in tenths of a millisecond: screenMs / 5 x 10.
  return 2 * screenMs;
}
