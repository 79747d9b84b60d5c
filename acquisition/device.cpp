#include "acquisition/device.h"

bool DevicePresent = false;

namespace {

std::unique_ptr<TInstrument>& current() {
  static std::unique_ptr<TInstrument> instrument = std::make_unique<TNoInstrument>();
  return instrument;
}

}  // namespace

TInstrument& Instrument() { return *current(); }

void SetInstrument(std::unique_ptr<TInstrument> instrument) {
  DisconnectDevice();
  current() = instrument ? std::move(instrument) : std::make_unique<TNoInstrument>();
}

void ConnectDevice() {
  DisconnectDevice();
  DevicePresent = Instrument().Connect();
}

void DisconnectDevice() {
  Instrument().CloseDevice();
  DevicePresent = false;
}
