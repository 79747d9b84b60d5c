// An instrument that streams two inputs of mid-range samples and fails its
// third read: by an exception, or by answering -1. The live pages must stop
// either way.
#pragma once
#include <cstring>
#include <memory>
#include <stdexcept>

#include "acquisition/device.h"

class FailingInstrument final : public InstrumentDevice {
 public:
  bool throws = true;
  int reads = 0;
  bool connect() override { return true; }
  int SetBlockSize(int) override { return 1; }
  void SetMode(uint16_t) override {}
  int Read(uint8_t* destination, int count, uint8_t, int) override {
    if (++reads >= 3) {
      if (throws) throw std::runtime_error("the instrument went away");
      return -1;
    }
    std::memset(destination, 100, size_t(count));
    return 1 + (count - 1) / 2 * 2;  // the channel offset's byte and whole scans
  }
  void Halt() override {}
  void CloseDevice() override {}
};

// Installs one as the instrument in use and connects it.
inline void connectFailingInstrument(bool throws) {
  auto owned = std::make_unique<FailingInstrument>();
  owned->throws = throws;
  setInstrument(std::move(owned));
  connectDevice();
}
