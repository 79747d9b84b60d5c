// korvid-cli save / export-text / compress: writing recordings.
#include <algorithm>
#include <cstdio>
#include <limits>

#include "cli/recordingcmds.h"
#include "recording/compressedwriter.h"

namespace {

// Spike filter threshold used by `save --filter` unless --threshold is given.
constexpr long long kDefaultFilterThreshold = 30;

int runSave(const std::vector<std::string>& args) {
  CliArgs parsed(args, {"--from", "--to", "--threshold"}, {"--filter"}, "save");
  parsed.expectPositional(2, "korvid-cli save FILE OUT [--from A --to B] [--filter [--threshold T]]");
  const std::string& path = parsed.positional()[0];
  const std::string& out = parsed.positional()[1];
  const long long from = parsed.integer("--from", 0);
  const long long to = parsed.integer("--to", 0);
  const long long threshold = parsed.integer("--threshold", kDefaultFilterThreshold);
  if (from < 0 || to < 0) throw CliError(path, "--from and --to must not be negative");
  if (threshold < 1 || threshold > 255) throw CliError(path, "--threshold must lie in 1..255");

  OscModel model;
  openForCli(model, path, kShowRecording);
  const bool filter = parsed.has("--filter");
  if (filter)
    for (const auto& line : model.Channels) model.SetFilter(line.rec->Id, uint8_t(threshold));
  reportingErrorsOf(out, [&] { model.WriteRecording(out, false, uint64_t(from), uint64_t(to), filter); });
  return 0;
}

int runExportText(const std::vector<std::string>& args) {
  CliArgs parsed(args, {"--screen-ms"}, {}, "export-text");
  parsed.expectPositional(2, "korvid-cli export-text FILE OUT [--screen-ms MS]");
  const std::string& path = parsed.positional()[0];
  const std::string& out = parsed.positional()[1];
  const long long screenMs = parsed.integer("--screen-ms", 1000);
  if (screenMs < 0 || screenMs > std::numeric_limits<int32_t>::max())
    throw CliError(path, "--screen-ms must be a positive number of milliseconds");
  OscModel model;
  openForCli(model, path, kShowRecording);
  model.ScreenLengthMS = int32_t(screenMs);
  reportingErrorsOf(out, [&] { model.WriteRecording(out, true, 0, 0); });
  return 0;
}

int runCompress(const std::vector<std::string>& args) {
  CliArgs parsed(args, {}, {}, "compress");
  parsed.expectPositional(2, "korvid-cli compress FILE OUT");
  const std::string& path = parsed.positional()[0];
  const std::string& out = parsed.positional()[1];
  OscModel model;
  openForCli(model, path, kShowRecording);
  SampleStore& store = model.store;
  if (model.StoredChannelCount == 0) throw CliError(path, "the recording has no channels");

  CompressedRecordingWriter::Setup setup;
  setup.channels = model.StoredDescriptors();
  setup.markers = model.StoredMarkers();
  const int64_t totalRate = int64_t(model.freq) * model.StoredChannelCount;
  if (totalRate > std::numeric_limits<int32_t>::max()) throw CliError(path, "the sample rate is too high to store");
  setup.totalRate = int32_t(totalRate);
  setup.frameCount = model.filelen;
  reportingErrorsOf(path, [&] {
    CompressedRecordingWriter writer(out, std::move(setup));
    const int n = model.StoredChannelCount;
    uint64_t framesLeft = model.filelen;
    for (int64_t block = 0; framesLeft > 0; ++block) {
      int64_t bytes = store.loadSaveBlock(block);
      uint64_t frames = std::min<uint64_t>(framesLeft, uint64_t(bytes / n));
      if (frames == 0) throw RecordingError("запись короче, чем указано в её заголовке");
      writer.appendFrames(store.saveBuffer(), frames * n);
      framesLeft -= frames;
    }
    writer.finish();
  });
  return 0;
}

CliCommandRegistration save{{"save", "write a recording, whole or a stretch of it",
                             "Usage: korvid-cli save FILE OUT [--from A --to B] [--filter [--threshold T]]\n\n"
                             "Writes the recording FILE to OUT as the program's save does: an\n"
                             "uncompressed recording (version 240 when it has markers or came from a\n"
                             "newer version, else its own version). With --from and --to only frames\n"
                             "A up to B are written, with the markers strictly between them moved to\n"
                             "the new start. --filter removes one-sample spikes of at least T raw\n"
                             "steps (default 30) on every channel. OUT may be FILE itself.\n",
                             &runSave}};
CliCommandRegistration exportText{{"export-text", "write a recording's values as text",
                                   "Usage: korvid-cli export-text FILE OUT [--screen-ms MS]\n\n"
                                   "Writes the lines chcnt=N and freq=F, then one line per frame from\n"
                                   "frame 1 to the last frame minus one screen of MS milliseconds\n"
                                   "(default 1000): every stored channel's value and a blank.\n",
                                   &runExportText}};
CliCommandRegistration compress{{"compress", "write a compressed copy of a recording",
                                 "Usage: korvid-cli compress FILE OUT\n\n"
                                 "Writes the recording FILE to OUT as a compressed recording (version\n"
                                 "251, one -lh5- unit per block of 100000 frames).\n",
                                 &runCompress}};

}  // namespace
