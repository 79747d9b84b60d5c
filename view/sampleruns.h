// One stored channel's samples in frame order, handed out as runs of bytes
// that lie one frame apart in memory: the decoded block of a recording (the
// raw-sample operation's cache) or the live frames a live view holds. The
// crossing search and the channel functions scan whole screens this way
// instead of asking for each sample on its own.
//
// A run reads exactly what the raw-sample operation reads: frames past a
// block's data, frames a live view does not hold and channels that are not
// stored read 0, as a run of the constant 0.
#pragma once
#include <cstddef>
#include <cstdint>

class OscModel;

struct SampleRun {
  const uint8_t* bytes = nullptr;  // the run's first sample; nullptr: every sample is `constant`
  size_t stride = 1;               // bytes from one frame's sample to the next
  uint64_t count = 0;              // frames in the run, at least 1
  uint8_t constant = 0;
  uint8_t at(uint64_t k) const { return bytes ? bytes[k * stride] : constant; }
};

class SampleRunReader {
 public:
  // channel: the position of a stored channel in the list, its byte in a frame.
  SampleRunReader(OscModel& model, uint8_t channel, bool filtered);
  // The run that begins with frame `frame`. It stays valid until the next
  // call (a recording has one decoded block at a time).
  SampleRun runFrom(uint64_t frame);

 private:
  SampleRun fromStore(uint64_t frame);
  SampleRun fromLive(uint64_t frame) const;

  OscModel& model_;
  const uint8_t channel_;
  const bool filtered_;
};
