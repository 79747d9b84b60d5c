// korvid-cli save / export-text / compress: writing recordings.
#include <algorithm>
#include <cstdio>

#include "cli/recordingcmds.h"

namespace {

// Spike filter threshold used by `save --filter` unless --threshold is given.
constexpr long long kDefaultFilterThreshold = 30;

// The frames `save` writes: the whole recording, or the stretch --from and
// --to give, an end left open running to the recording's start or end.
struct SaveRange {
  uint64_t first = 0;  // both 0: the whole recording with all its markers
  uint64_t second = 0;
};

SaveRange saveRangeOf(const CliArgs& parsed, const std::string& path, uint32_t filelen) {
  const bool hasFrom = parsed.has("--from"), hasTo = parsed.has("--to");
  const long long from = parsed.integer("--from", 0);
  const long long to = parsed.integer("--to", filelen);
  if (from < 0 || to < 0) throw CliError(path, "--from and --to must not be negative");
  if (!hasFrom && !hasTo) return {};
  const uint64_t low = uint64_t(std::min(from, to));
  const uint64_t high = std::min<uint64_t>(uint64_t(std::max(from, to)), filelen);
  if (low >= high)
    throw CliError(path, "nothing to save: frames " + std::to_string(from) + " to " + std::to_string(to) +
                             " hold none of the recording's " + std::to_string(filelen) + " frames");
  return {low, high};
}

int runSave(const std::vector<std::string>& args) {
  CliArgs parsed(args, {"--from", "--to", "--threshold"}, {"--filter"}, "save");
  parsed.expectPositional(2, "korvid-cli save FILE OUT [--from A] [--to B] [--filter [--threshold T]]");
  const std::string& path = parsed.positional()[0];
  const std::string& out = parsed.positional()[1];
  const long long threshold = parsed.integer("--threshold", kDefaultFilterThreshold);
  if (threshold < 1 || threshold > 255) throw CliError(path, "--threshold must lie in 1..255");

  OscModel model;
  openForCli(model, path, kShowRecording);
  const SaveRange range = saveRangeOf(parsed, path, model.filelen);
  const bool filter = parsed.has("--filter");
  if (filter)
    for (const auto& line : model.Channels) model.setFilter(line.rec->Id, uint8_t(threshold));
  reportingWriteErrorsOf(path, out, [&] { model.writeRecording(out, false, range.first, range.second, filter); });
  return 0;
}

int runExportText(const std::vector<std::string>& args) {
  CliArgs parsed(args, {}, {}, "export-text");
  parsed.expectPositional(2, "korvid-cli export-text FILE OUT");
  const std::string& path = parsed.positional()[0];
  const std::string& out = parsed.positional()[1];
  OscModel model;
  openForCli(model, path, kShowRecording);
  reportingWriteErrorsOf(path, out, [&] { model.writeRecording(out, true, 0, 0); });
  return 0;
}

int runCompress(const std::vector<std::string>& args) {
  CliArgs parsed(args, {}, {}, "compress");
  parsed.expectPositional(2, "korvid-cli compress FILE OUT");
  const std::string& path = parsed.positional()[0];
  const std::string& out = parsed.positional()[1];
  OscModel model;
  openForCli(model, path, kShowRecording);
  reportingWriteErrorsOf(path, out, [&] { model.writeCompressedRecording(out); });
  return 0;
}

CliCommandRegistration save{{"save", "write a recording, whole or a stretch of it",
                             "Usage: korvid-cli save FILE OUT [--from A] [--to B] [--filter [--threshold T]]\n\n"
                             "Writes the recording FILE to OUT as the program's save does: an\n"
                             "uncompressed recording (version 240 when it has markers or came from a\n"
                             "newer version, else its own version; version 250 when that version's\n"
                             "head byte cannot count the channels). With --from and --to only frames\n"
                             "A up to B are written (B not included, in either order, cut at the end\n"
                             "of the recording), with the markers strictly between them moved to the\n"
                             "new start; --from alone runs to the end, --to alone from the start. A\n"
                             "stretch holding no frame is refused. --filter removes one-sample spikes\n"
                             "of at least T raw steps (default 30) on every channel. OUT may be FILE\n"
                             "itself. A recording cut short is saved as far as it reaches, with a\n"
                             "note on stderr. Faults of FILE (a damaged block, no channels) name\n"
                             "FILE; faults of writing name OUT, which is then left as it was.\n",
                             &runSave}};
CliCommandRegistration exportText{{"export-text", "write a recording's values as text",
                                   "Usage: korvid-cli export-text FILE OUT\n\n"
                                   "Writes the lines chcnt=N and freq=F, then one line per frame, from\n"
                                   "the first frame to the last: every stored channel's value with two\n"
                                   "decimals, each followed by a blank.\n",
                                   &runExportText}};
CliCommandRegistration compress{{"compress", "write a compressed copy of a recording",
                                 "Usage: korvid-cli compress FILE OUT\n\n"
                                 "Writes the recording FILE to OUT as a compressed recording (version\n"
                                 "251, one -lh5- unit per block of 100000 frames) with its markers.\n",
                                 &runCompress}};

}  // namespace
