// The instrument as the rest of the program sees it: a handful of calls and
// the DevicePresent flag. The kernel driver behind it is not ours; on this
// platform no instrument is present and the live modes run from recordings.
//
// Everything here runs on the GUI thread (the live loops poll inside their
// button handlers), so the globals need no lock.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "acquisition/ranges.h"

// Set while an instrument is connected; a live mode may start from the
// instrument only while it is set.
extern bool DevicePresent;

// The instrument always reads in blocks of this many bytes.
constexpr int kDeviceBlockSize = 32768;

// Mode words of SetMode.
constexpr uint16_t kModeStop = 0;
constexpr uint16_t kModeReinit = 0xFF01;
// Start with the enabled inputs: bit k - 1 of the mask for input k.
constexpr uint16_t modeStart(uint8_t inputMask) { return uint16_t(inputMask * 256 + 1); }

class InstrumentDevice {
 public:
  virtual ~InstrumentDevice() = default;
  // Looks for the instrument and opens it; true when one answered.
  virtual bool connect() = 0;
  // > 0 the instrument answered, 0 it did not, < 0 an error.
  virtual int SetBlockSize(int size) = 0;
  virtual void SetMode(uint16_t mode) = 0;
  // Up to `count` bytes of interleaved samples into `destination`; the count
  // delivered, 0 when nothing arrived, -1 on failure (the live mode stops).
  // `reserved` is always 0.
  virtual int Read(uint8_t* destination, int count, uint8_t scanSize, int reserved) = 0;
  virtual void Halt() = 0;
  virtual void CloseDevice() = 0;
  // The range each input line measures in (index into the range table),
  // told before every start. An instrument that switches its ranges by
  // other means ignores it.
  virtual void setInputRanges(const std::array<int, kInputLines>& ranges) { (void)ranges; }
  // The rate selector's divisor of 400,000 samples per second.
  virtual void setRateDivisor(int32_t divisor) { (void)divisor; }
  // Samples per second in all, as the instrument is set; 0 when unknown.
  virtual int32_t currentRate() const { return 0; }
};

// What this platform has: no driver, so nothing ever answers.
class AbsentInstrument final : public InstrumentDevice {
 public:
  bool connect() override { return false; }
  int SetBlockSize(int) override { return -1; }
  void SetMode(uint16_t) override {}
  int Read(uint8_t*, int, uint8_t, int) override { return -1; }
  void Halt() override {}
  void CloseDevice() override {}
};

// The instrument in use; a AbsentInstrument until another is installed.
InstrumentDevice& instrument();
// Installs another instrument (tests, a future driver). The previous one is
// released first and DevicePresent cleared.
void setInstrument(std::unique_ptr<InstrumentDevice> instrument);

// The user selected the instrument: release the previous connection, clear
// DevicePresent, then connect and set DevicePresent from the answer.
void connectDevice();
// Releases the instrument and clears DevicePresent.
void disconnectDevice();
