/*
 * Keeps one process-wide instrument, made on first use as an AbsentInstrument, and keeps
 * DevicePresent in step with it: each install or connect first closes the previous instrument and
 * clears the flag.
 */
#include "acquisition/device.h"

bool DevicePresent = false;

namespace {

std::unique_ptr<InstrumentDevice>& current() {
  static std::unique_ptr<InstrumentDevice> instrument = std::make_unique<AbsentInstrument>();
  return instrument;
}

}  // namespace

InstrumentDevice& instrument() { return *current(); }

void setInstrument(std::unique_ptr<InstrumentDevice> instrument) {
  disconnectDevice();
  // A null argument falls back to an AbsentInstrument, so instrument() always has one to return.
  current() = instrument ? std::move(instrument) : std::make_unique<AbsentInstrument>();
}

void connectDevice() {
  disconnectDevice();
  DevicePresent = instrument().connect();
}

void disconnectDevice() {
  instrument().CloseDevice();
  DevicePresent = false;
}
