// libFuzzer target for the recording reader. Every input is opened as a
// recording file (all modes), its blocks are walked sequentially and at
// random, and it is saved again: a stretch, and when short also as text and
// compressed, and summarised. Damaged files must end in RecordingError or
// ECorruptFile, never in a crash, a hang or a read out of bounds.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "recording/lh5.h"
#include "recording/summary.h"
#include "view/oscmodel.h"
#include "recording/recerror.h"

namespace {

// Sample bytes up to which a recording is also copied whole.
constexpr uint64_t kWholeCopyBytes = 200000;

std::string writeInput(const uint8_t* data, size_t size) {
  static int fd = memfd_create("korvid-fuzz", 0);
  ftruncate(fd, 0);
  pwrite(fd, data, size, 0);
  return "/proc/self/fd/" + std::to_string(fd);
}

void walk(OscModel& model) {
  SampleStore& store = model.store;
  model.seekToFrame(0);
  for (int blocks = 0; blocks < 4 && store.readNextDisplayBlock() > 0; ++blocks) {
  }
  const uint64_t step = model.filelen / 7 + 1;
  for (uint64_t frame = 0; frame < model.filelen; frame += step) {
    try {
      for (int k = 0; k < model.storedChannelCount; ++k) model.rawSample(frame, k, frame & 1);
    } catch (const ECorruptFile&) {
    }
  }
}

// The summary the program builds after opening, asked over a few spans.
void summarise(const std::string& path, uint64_t frames) {
  std::atomic<bool> cancel{false};
  std::atomic<int> progress{0};
  const std::shared_ptr<MinMaxSummary> summary = buildSummary(path, cancel, progress);
  if (!summary) return;
  const int64_t cells = summary->cells();
  for (int k = 0; k < summary->channels(); ++k)
    for (int64_t first = 0; first < cells; first += cells / 5 + 1) {
      uint8_t min = 255, max = 0;
      summary->widen(k, first, std::min<int64_t>(cells, first + int64_t(frames % 977) + 1), min, max);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = writeInput(data, size);
  for (int mode : {kHeaderOnly, kShowRecording}) {
    OscModel model;
    try {
      model.readRecording(path, mode);
      if (mode == kShowRecording) {
        walk(model);
        model.setFilter(1, 20);
        model.writeRecording("/dev/shm/korvid-fuzz-out.osd", false, model.filelen / 3, model.filelen / 2, true);
        // Whole copies only of short recordings: the index of a tiny file can
        // describe millions of frames, all pointing at one unit.
        if (uint64_t(model.filelen) * uint64_t(model.storedChannelCount) <= kWholeCopyBytes) {
          model.writeRecording("/dev/shm/korvid-fuzz-out.txt", true, 0, 0);
          model.writeCompressedRecording("/dev/shm/korvid-fuzz-out.osd");
          summarise(path, model.filelen);
        }
      }
    } catch (const RecordingError&) {
    } catch (const ECorruptFile&) {
    }
  }
  return 0;
}
