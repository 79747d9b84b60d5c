// korvid-cli uart FILE: the serial decoder over a recorded line.
#include <cstdio>
#include <string>

#include "cli/recordingcmds.h"
#include "tools/uartdecode.h"

namespace {

const char* const kUsage =
    "korvid-cli uart FILE --channel ID --level CODE [--baud B] [--bits K] [--pauses] [--from F --to T]";

int runUart(const std::vector<std::string>& args) {
  CliArgs parsed(args, {"--channel", "--level", "--baud", "--bits", "--from", "--to"}, {"--pauses"}, "uart");
  parsed.expectPositional(1, kUsage);
  const std::string& path = parsed.positional()[0];
  for (const char* required : {"--channel", "--level"})
    if (!parsed.has(required)) throw CliError(path, std::string("usage: ") + kUsage);
  const long long level = parsed.integer("--level", 0);
  if (level < 0 || level > 255) throw CliError(path, "--level must be a raw code 0..255");
  const long long bits = parsed.integer("--bits", 8);
  if (bits < 1 || bits > 16) throw CliError(path, "--bits must lie in 1..16");

  OscModel model;
  openForCli(model, path, kShowRecording);
  const int channel = model.positionOfId(int(parsed.integer("--channel", 0)));
  if (channel < 0) throw CliError(path, "no channel " + parsed.value("--channel") + " in the recording");
  if (model.filelen == 0) throw CliError(path, "the recording holds no frames");
  const long long from = parsed.integer("--from", 0);
  const long long to = parsed.integer("--to", model.filelen - 1);
  if (from < 0 || to < from || to >= model.filelen)
    throw CliError(path, "--from and --to must give frames 0.." + std::to_string(model.filelen - 1) + ", F <= T");

  UartSettings settings;
  settings.freq = model.freq();
  settings.bits = int(bits);
  reportingErrorsOf(path, [&] {
    if (parsed.has("--baud")) {
      const long long baud = parsed.integer("--baud", 0);
      if (baud < 1 || baud > 100000000) throw CliError(path, "--baud must be a positive bit rate");
      settings.baud = int32_t(baud);
    } else {
      const auto measured = measureBaud(model, channel, uint8_t(level), uint32_t(from), uint32_t(to));
      if (!measured || *measured <= 0)
        throw CliError(path, "the line does not cross the level: no bit rate to measure");
      settings.baud = *measured;
      std::printf("baud %d\n", settings.baud);
    }
    if (uartBitSamples(settings.freq, settings.baud) <= 0)
      throw CliError(path, "at " + std::to_string(settings.baud) + " baud a bit is shorter than a sample");
    const UartLine line = decodeLine(model, channel, uint8_t(level), uint32_t(from), uint32_t(to), settings);
    for (const UartRow& row : uartRows(line, {}, settings, parsed.has("--pauses"))) {
      if (row.kind == UartRow::Pause)
        std::printf("P %s\n", uartPauseText(row.pauseMs).c_str());
      else
        std::printf("F %s %s %u %u\n", row.frame.bits.c_str(), uartHexText(row.frame.value).c_str(),
                    row.frame.start, row.frame.end);
    }
    if (line.brokenAt) std::printf("%s\n", uartBrokenText(*line.brokenAt, model.freq()).c_str());
  });
  return 0;
}

CliCommandRegistration reg{
    {"uart", "decode asynchronous serial frames (TxD) from a recorded line",
     "Usage: korvid-cli uart FILE --channel ID --level CODE [--baud B] [--bits K] [--pauses]\n"
     "                 [--from F --to T]\n\n"
     "Decodes the serial line recorded on channel ID of FILE as the serial decoder\n"
     "window does: frames of a start bit, K data bits (default 8) least significant\n"
     "first and a stop bit, found where the raw samples cross the raw level CODE\n"
     "(0..255; a high line reads as low codes). F and T limit the frames decoded\n"
     "(default: the whole recording). Without --baud the bit rate is measured from\n"
     "the shortest run between crossings and printed first, then used:\n\n"
     "  baud B\n\n"
     "Then one line per row of the window's grid:\n\n"
     "  F BITS HEX START END   a frame: its bits, first received rightmost; its value\n"
     "                         in hexadecimal; the frames of its start and end\n"
     "  P MS                   with --pauses: a pause of MS milliseconds before the\n"
     "                         next frame (longer than two bit times)\n\n"
     "A frame broken by a low run longer than its bits stops decoding with a line\n"
     "'Error 2 S sec', S the time of that run's end in seconds.\n",
     &runUart}};

}  // namespace
