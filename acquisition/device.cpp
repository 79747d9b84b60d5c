#include "acquisition/device.h"

bool DevicePresent = false;

namespace {

std::unique_ptr<InstrumentDevice>& current() {
  static std::unique_ptr<InstrumentDevice> instrument = std::make_unique<AbsentInstrument>();
  return instrument;
}

}  // namespace

InstrumentDevice& Instrument() { return *current(); }

void setInstrument(std::unique_ptr<InstrumentDevice> instrument) {
  disconnectDevice();
  current() = instrument ? std::move(instrument) : std::make_unique<AbsentInstrument>();
}

void connectDevice() {
  disconnectDevice();
  DevicePresent = Instrument().Connect();
}

void disconnectDevice() {
  Instrument().CloseDevice();
  DevicePresent = false;
}
