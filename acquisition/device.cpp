#include "acquisition/device.h"

bool DevicePresent = false;

namespace {

std::unique_ptr<InstrumentDevice>& current() {
  static std::unique_ptr<InstrumentDevice> instrument = std::make_unique<AbsentInstrument>();
  return instrument;
}

}  // namespace

InstrumentDevice& Instrument() { return *current(); }

void SetInstrument(std::unique_ptr<InstrumentDevice> instrument) {
  DisconnectDevice();
  current() = instrument ? std::move(instrument) : std::make_unique<AbsentInstrument>();
}

void ConnectDevice() {
  DisconnectDevice();
  DevicePresent = Instrument().Connect();
}

void DisconnectDevice() {
  Instrument().CloseDevice();
  DevicePresent = false;
}
