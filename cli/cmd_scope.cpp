// korvid-cli scope FILE: the oscilloscope replaying a recording, headless.
#include <QImage>
#include <QString>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "acquisition/ui/oscheadless.h"
#include "cli/commands.h"
#include "cli/json.h"
#include "cli/offscreen.h"
#include "view/ui/oscdraw.h"

namespace {

const char* const kUsage =
    "korvid-cli scope FILE --channel ID --level VOLTS --edge rise|fall [--centre] [--screen-ms MS]\n"
    "                 [--screens N] [--png-dir DIR] [--size WxH] [--paced [--delay-ms MS]]";

ScopeOptions parseScope(const std::vector<std::string>& args, std::string& pngDir) {
  CliArgs parsed(args, {"--channel", "--level", "--edge", "--screen-ms", "--screens", "--png-dir", "--size", "--delay-ms"},
                 {"--centre", "--paced"}, "scope");
  parsed.expectPositional(1, kUsage);
  ScopeOptions o;
  o.file = parsed.positional()[0];
  for (const char* required : {"--channel", "--level", "--edge"})
    if (!parsed.has(required)) throw CliError(o.file, std::string("usage: ") + kUsage);
  const long long channel = parsed.integer("--channel", 0);
  if (channel < 1 || channel > 8) throw CliError(o.file, "--channel must be 1..8");
  o.channelId = int(channel);
  o.levelVolts = parsed.number("--level", 0);
  if (!std::isfinite(o.levelVolts)) throw CliError(o.file, "--level must be a number of volts");
  const std::string edge = parsed.value("--edge");
  if (edge != "rise" && edge != "fall") throw CliError(o.file, "--edge must be rise or fall");
  o.rising = edge == "rise";
  o.centre = parsed.has("--centre");
  o.paced = parsed.has("--paced");
  const long long screenMs = parsed.integer("--screen-ms", 20);
  if (screenMs < 1 || screenMs > 100000) throw CliError(o.file, "--screen-ms must lie in 1..100000");
  o.screenMs = int32_t(screenMs);
  o.screens = parsed.integer("--screens", 10);
  if (o.screens < 1 || o.screens > 1000000) throw CliError(o.file, "--screens must lie in 1..1000000");
  if (parsed.has("--size") && !parseViewSize(parsed.value("--size"), o.width, o.height))
    throw CliError(o.file, "--size must be WIDTHxHEIGHT, each 100..16384");
  const long long delay = parsed.integer("--delay-ms", 10);
  if (delay < 0 || delay > 10000) throw CliError(o.file, "--delay-ms must lie in 0..10000");
  o.delayMs = int(delay);
  pngDir = parsed.value("--png-dir");
  return o;
}

int runScope(const std::vector<std::string>& args) {
  std::string pngDir;
  ScopeOptions options = parseScope(args, pngDir);
  makePictureFolder(pngDir);
  const std::string file = options.file;
  options.onmessage = replayMessages(file);
  ensureOffscreenApplication();
  ScopeResult result;
  try {
    result = runScope(options, [&](const OscScreen& screen, ToscDrawWindow& view) {
      JsonWriter json;
      json.beginObject()
          .key("screen").value((long long)screen.number)
          .key("trigger_scan").value((long long)screen.triggerScan)
          .key("screen_start").value((long long)screen.screenStart)
          .key("shift").value((long long)screen.shift)
          .key("triggered").value(screen.triggered)
          .endObject();
      std::printf("%s\n", json.str().c_str());
      std::fflush(stdout);
      if (!pngDir.empty()) savePicture(view.picture(), pngDir, "screen", (long long)screen.number);
    });
  } catch (const CliError&) {
    throw;
  } catch (const std::exception& e) {
    throw CliError(file, e.what());
  }
  if (options.paced)
    std::fprintf(stderr, "%lld screens in %.2f s, %.2f s of the recording (%.2fx its own time)\n",
                 (long long)result.screens, result.wallSeconds, result.replayedSeconds,
                 result.wallSeconds > 0 ? result.replayedSeconds / result.wallSeconds : 0.0);
  return 0;
}

CliCommandRegistration reg{
    {"scope", "replay a recording through the oscilloscope, one JSON line per screen",
     "Usage: korvid-cli scope FILE --channel ID --level VOLTS --edge rise|fall [--centre]\n"
     "                 [--screen-ms MS] [--screens N] [--png-dir DIR] [--size WxH]\n"
     "                 [--paced [--delay-ms MS]]\n\n"
     "Replays the recording FILE through the oscilloscope's loop and view, triggered\n"
     "on channel ID (its number in the recording) where it crosses VOLTS rising or\n"
     "falling, --centre putting the edge in the middle of the screen. MS is the time\n"
     "per screen (default 20; from 1000 on the strip rolls and each redraw counts as\n"
     "a screen). Prints one line per screen drawn, until N (default 10):\n\n"
     "  {\"screen\": k, \"trigger_scan\": t, \"screen_start\": s, \"shift\": d,\n"
     "   \"triggered\": true|false}\n\n"
     "t is the scan (from 1, in the live buffer) just after the crossing, 0 when\n"
     "rolling; s the buffer byte (of all channels) where the screen begins, the\n"
     "oldest ring byte when rolling; d the samples (per channel) of the plot's left\n"
     "left empty for want of history before the edge, 0 when the screen is full;\n"
     "triggered whether the screen starts at a crossing of the level (false for a\n"
     "rolling strip). A level outside the channel's range is reported on stderr\n"
     "and used at the range's edge. --png-dir writes each screen as\n"
     "DIR/screen-NNNN.png (W x H, default\n"
     "1280x800). --paced waits between steps as the program does (its replay\n"
     "delay of 80 ms and a reading delay of MS, default 10, as USBDelayEdit) and\n"
     "reports on stderr how fast the replay ran against the recording's own time.\n",
     &runScope}};

}  // namespace
