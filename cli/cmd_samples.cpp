// korvid-cli samples FILE --from F --count N
#include <cstdio>
#include <string>

#include "cli/recordingcmds.h"

namespace {

int runSamples(const std::vector<std::string>& args) {
  CliArgs parsed(args, {"--from", "--count"}, {}, "samples");
  parsed.expectPositional(1, "korvid-cli samples FILE --from F --count N");
  const std::string& path = parsed.positional()[0];
  const long long from = parsed.integer("--from", 0);
  const long long count = parsed.integer("--count", 1);
  if (from < 0 || count < 0) throw CliError(path, "--from and --count must not be negative");

  OscModel model;
  openForCli(model, path, kShowRecording);
  const long long end = std::min<long long>(from + count, model.filelen);
  std::string line;
  for (long long frame = from; frame < end; ++frame) {
    line = std::to_string(frame) + ": ";
    try {
      for (int k = 0; k < model.storedChannelCount; ++k) {
        line += std::to_string(model.rawSample(uint64_t(frame), k));
        line += ' ';
      }
    } catch (const ECorruptFile&) {
      throw CliError(path, damagedBlockText(frame / model.store.samplesPerBlock()));
    }
    line += '\n';
    std::fputs(line.c_str(), stdout);
  }
  return 0;
}

CliCommandRegistration reg{{"samples", "print raw sample bytes of a stretch of frames",
                            "Usage: korvid-cli samples FILE --from F --count N\n\n"
                            "Prints frames F to F+N-1 of the recording FILE, one line per frame:\n"
                            "  F: b0 b1 ... \n"
                            "the raw bytes (0..255) of the stored channels in channel order.\n"
                            "Frames past the end of the recording are not printed.\n",
                            &runSamples}};

}  // namespace
