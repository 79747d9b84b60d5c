// korvid-cli motortest FILE: the motor tester replaying a recording, headless.
#include <QImage>
#include <QString>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "acquisition/ui/motorheadless.h"
#include "cli/commands.h"
#include "cli/json.h"
#include "cli/offscreen.h"
#include "view/ui/oscdraw.h"

namespace {

const char* const kUsage =
    "korvid-cli motortest FILE [--dis] [--cylinders N] [--order TEXT] [--sync-level CODE]\n"
    "                 [--breakdown-level CODE] [--inverted-sync] [--inverted] [--passes N] [--png-dir DIR]";

// Reads a code option and keeps it in 0..255, so --sync-level 300 throws. The fallback is returned
// when the option is absent.
int codeOption(const CliArgs& parsed, const std::string& file, const char* name, int fallback) {
  const long long code = parsed.integer(name, fallback);
  if (code < 0 || code > 255) throw CliError(file, std::string(name) + " must be a code 0..255");
  return int(code);
}

// Defaults: 4 cylinders, order 1-3-4-2, sync level 253, breakdown level 140, passes 0 and a 10 ms
// screen. The PNG folder and the timing flag are not part of MotorTestOptions, so they come back
// through out parameters.
MotorTestOptions parseMotorTest(const std::vector<std::string>& args, std::string& pngDir, bool& timing) {
  CliArgs parsed(args,
                 {"--cylinders", "--order", "--sync-level", "--breakdown-level", "--passes", "--png-dir",
                  "--screen-ms", "--size"},
                 {"--dis", "--inverted-sync", "--inverted", "--raster", "--auto-invert", "--disch", "--timing"},
                 "motortest");
  parsed.expectPositional(1, kUsage);
  MotorTestOptions o;
  o.file = parsed.positional()[0];
  o.dis = parsed.has("--dis");
  const long long cylinders = parsed.integer("--cylinders", 4);
  if (cylinders < 1 || cylinders > kMotorPositions) throw CliError(o.file, "--cylinders must lie in 1..10");
  o.cylinders = int(cylinders);
  o.order = parsed.value("--order", "1-3-4-2");
  o.syncLevel = codeOption(parsed, o.file, "--sync-level", 253);
  o.breakdownLevel = codeOption(parsed, o.file, "--breakdown-level", 140);
  o.invertedSync = parsed.has("--inverted-sync");
  o.inverted = parsed.has("--inverted");
  o.raster = parsed.has("--raster");
  o.autoInvert = parsed.has("--auto-invert");
  o.disch = parsed.has("--disch");
  // By the help text, 0 passes means the cycles of one run through the recording.
  o.passes = parsed.integer("--passes", 0);
  if (o.passes < 0 || o.passes > 1000000) throw CliError(o.file, "--passes must lie in 0..1000000");
  const long long screenMs = parsed.integer("--screen-ms", 10);
  if (screenMs < 1 || screenMs > kMaxMotorScreenMs) throw CliError(o.file, "--screen-ms must lie in 1..1000");
  o.screenMs = int32_t(screenMs);
  // When --size is absent, the width and height keep whatever MotorTestOptions holds.
  if (parsed.has("--size") && !parseViewSize(parsed.value("--size"), o.width, o.height))
    throw CliError(o.file, "--size must be WIDTHxHEIGHT, each 100..16384");
  pngDir = parsed.value("--png-dir");
  timing = parsed.has("--timing");
  return o;
}

// Builds one pass as a single JSON line. cycle_frame is -1 for an unmeasured pass, and its
// cylinders array stays empty because the loop requires measured. A position with SparkPos 0 gets
// frame -1. The peak and burn codes are also given in kilovolts.
std::string passLine(const MotorPass& pass) {
  JsonWriter json;
  json.beginObject()
      .key("pass").value((long long)pass.number)
      .key("status").value(motorPassStatusName(pass.status))
      .key("misses").value(pass.misses)
      .key("no_sync").value(pass.noSync)
      .key("rpm").value(pass.rpm)
      .key("cycle_start").value((unsigned long long)pass.cycleStart)
      .key("cycle_end").value((unsigned long long)pass.cycleEnd)
      .key("cycle_frame").value((long long)(pass.measured ? motorFrameOf(pass, pass.cycleStart) : -1))
      .key("cylinders").beginArray();
  // pass.cylinders limits how many entries of results are read.
  for (int i = 0; pass.measured && i < pass.cylinders; ++i) {
    const CylinderResult& r = pass.results[size_t(i)];
    json.beginObject()
        .key("position").value(i + 1)
        .key("found").value(r.CylinderFound)
        .key("spark_scan").value((unsigned long long)r.SparkPos)
        .key("frame").value((long long)(r.SparkPos ? motorSparkFrame(pass, r.SparkPos) : -1))
        .key("peak_code").value(int(r.PeakCode))
        .key("breakdown_kv").value(kilovoltsOfCode(r.PeakCode))
        .key("burn_code").value(int(r.BurnCode))
        .key("burn_kv").value(kilovoltsOfCode(r.BurnCode))
        .key("burn_ms").value(r.BurnTimeMs)
        .endObject();
  }
  json.endArray().endObject();
  return json.str();
}

int runMotorTest(const std::vector<std::string>& args) {
  std::string pngDir;
  bool timing = false;
  MotorTestOptions options = parseMotorTest(args, pngDir, timing);
  // The folder is prepared before the replay starts, so the first pass can already save its
  // picture.
  makePictureFolder(pngDir);
  const std::string file = options.file;
  // The replay's messages are routed through replayMessages, tagged with the file name.
  options.onmessage = replayMessages(file);
  ensureOffscreenApplication();
  using Clock = std::chrono::steady_clock;
  Clock::time_point last = Clock::now();
  double measuredSeconds = 0;
  int64_t measured = 0;
  try {
    // The callback runs once per pass: it prints the JSON line, flushes it, and saves a picture
    // when a folder was given. last is reset at the end of the callback, so each measured interval
    // covers the work from the previous callback's end to this pass. Printing and saving are
    // therefore left out, but the first interval also includes setup after the clock was first
    // read.
    runMotorTest(options, [&](const MotorPass& pass, ToscDrawWindow& view, const MotorDisplayState&) {
      if (pass.measured) {
        measuredSeconds += std::chrono::duration<double>(Clock::now() - last).count();
        ++measured;
      }
      std::printf("%s\n", passLine(pass).c_str());
      // Flushing after each line lets a reader of stdout see every pass as soon as it is done.
      std::fflush(stdout);
      if (!pngDir.empty()) savePicture(view.picture(), pngDir, "pass", (long long)pass.number);
      last = Clock::now();
    });
  } catch (const CliError&) {
    throw;
  } catch (const std::exception& e) {
    throw CliError(file, e.what());
  }
  // The average is taken over measured passes only: 3 passes in 0.09 s print "30.000 ms per pass".
  // Nothing is printed without --timing or when no pass was measured.
  if (timing && measured > 0)
    std::fprintf(stderr, "%lld measured passes, %.3f ms per pass (reading, analysis and drawing)\n",
                 (long long)measured, measuredSeconds * 1000 / double(measured));
  return 0;
}

CliCommandRegistration reg{
    {"motortest", "replay a recording through the motor tester, one JSON line per pass",
     "Usage: korvid-cli motortest FILE [--dis] [--cylinders N] [--order TEXT] [--sync-level CODE]\n"
     "                 [--breakdown-level CODE] [--inverted-sync] [--inverted] [--passes N]\n"
     "                 [--png-dir DIR] [--raster] [--screen-ms MS] [--size WxH] [--auto-invert]\n"
     "                 [--disch] [--timing]\n\n"
     "Replays the recording FILE through the motor tester's loop and display: classic\n"
     "ignition (two channels: pickup, sync clamp) or --dis (three: pickup over the\n"
     "negative leads, pickup over the positive leads, sync clamp). N cylinders\n"
     "(default 4) in the firing order TEXT (default 1-3-4-2). The sync edge is the\n"
     "clamp's code rising through CODE (default 253; --inverted-sync: falling), a spark\n"
     "the pickup's code rising through the breakdown CODE (default 140; --inverted:\n"
     "falling). --auto-invert steps the sync polarity and level after 20 misses;\n"
     "--disch puts the first position on the second DIS pickup.\n\n"
     "Prints one line per pass, for N passes (default: the cycles of one run through\n"
     "the recording):\n\n"
     "  {\"pass\": k, \"status\": ok|sync_missed|no_cycle_end|short_cycle, \"misses\": m,\n"
     "   \"no_sync\": b, \"rpm\": r, \"cycle_start\": s, \"cycle_end\": e, \"cycle_frame\": f,\n"
     "   \"cylinders\": [{\"position\", \"found\", \"spark_scan\", \"frame\", \"peak_code\",\n"
     "                  \"breakdown_kv\", \"burn_code\", \"burn_kv\", \"burn_ms\"}]}\n\n"
     "s and e are the sync edges' scans in the live buffer (from 1), f the recording\n"
     "frame (from 0) of s; per position in firing order spark_scan is the breakdown\n"
     "peak's scan as the tester holds it and frame its recording frame. Codes are\n"
     "0..255 (0 = +15 kV, 255 = -15 kV; one code is 30/255 kV). --png-dir writes the\n"
     "display of every pass as DIR/pass-NNNN.png (W x H, default 1280x800; --raster\n"
     "lays the cylinders over each other, MS is the window per cylinder, default 10).\n"
     "--timing reports on stderr the time a measured pass took.\n",
     &runMotorTest}};

}  // namespace
