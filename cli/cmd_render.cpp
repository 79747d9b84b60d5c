// korvid-cli render FILE OUT.png: the view's own drawing, without a screen.
#include <QApplication>
#include <QImage>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <limits>
#include <memory>

#include "app/recorderrules.h"
#include "cli/offscreen.h"
#include "cli/recordingcmds.h"
#include "view/ui/oscdraw.h"

namespace {

int runRender(const std::vector<std::string>& args) {
  CliArgs parsed(args, {"--position", "--screen-ms", "--size", "--trace-mode"}, {"--time", "--summary"}, "render");
  parsed.expectPositional(
      2, "korvid-cli render FILE OUT.png [--position P] [--screen-ms MS] [--size WxH] [--trace-mode K] [--time] [--summary]");
  const std::string& path = parsed.positional()[0];
  const std::string& out = parsed.positional()[1];
  const long long position = parsed.integer("--position", 0);
  const long long screenMs = parsed.integer("--screen-ms", 1000);
  const bool setTraceMode = parsed.has("--trace-mode");
  const long long traceMode = parsed.integer("--trace-mode", 0);
  int width = 1280, height = 800;
  if (parsed.has("--size") && !parseViewSize(parsed.value("--size"), width, height))
    throw CliError(path, "--size must be WIDTHxHEIGHT, each 100..16384");
  if (position < 0) throw CliError(path, "--position must not be negative");
  if (screenMs < 1 || screenMs > 100000000) throw CliError(path, "--screen-ms must lie in 1..100000000");
  if (setTraceMode && (traceMode < 0 || traceMode > 2)) throw CliError(path, "--trace-mode must be 0, 1 or 2");

  ensureOffscreenApplication();
  ToscDrawWindow view;
  // The tool waits for its picture: every screen is read here, however
  // long (the program reads a long one on another thread and shows it when
  // done, which would leave this picture empty).
  view.slowPassBytes = std::numeric_limits<int64_t>::max();
  view.resize(width, height);
  view.model.onmessage = [path](const std::string& text) {
    std::fprintf(stderr, "korvid-cli: %s: %s\n", path.c_str(), text.c_str());
  };
  // Everything the picture depends on is set before the one pass that
  // draws it.
  view.model.suspendRedraw();
  view.setScreenLengthMS(int32_t(screenMs));
  // The ticks the main window shows at this time per screen.
  view.TicksTime = ticksTimeOnOpening(int32_t(screenMs));
  reportingErrorsOf(path, [&] { view.readRecording(path, kShowRecording, position); });
  if (setTraceMode)
    for (auto& line : view.model.Channels) line.rec->TraceMode = uint8_t(traceMode);
  view.autoSizeChannels();
  double summaryMs = 0;
  if (parsed.has("--summary")) {
    // What the program builds after opening, here before the picture.
    const auto start = std::chrono::steady_clock::now();
    std::atomic<bool> cancel{false};
    std::atomic<int> progress{0};
    view.model.takeSummary(buildSummary(path, cancel, progress));
    summaryMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  view.model.resumeRedraw();
  reportingErrorsOf(path, [&] { view.redraw(); });
  const int passes = view.pass.passCount();
  if (parsed.has("--time")) {
    // The same screen drawn again, timed without the start-up.
    std::vector<double> ms;
    for (int i = 0; i < 3; ++i) {
      const auto start = std::chrono::steady_clock::now();
      view.redraw();
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("pass_ms %.1f\npasses %d\n", ms[1], passes);
    if (parsed.has("--summary")) std::printf("summary_ms %.1f\nsummarised %d\n", summaryMs, view.pass.summarised());
  }
  if (!view.picture().save(QString::fromStdString(out), "PNG")) throw CliError(out, "cannot write the picture");
  return 0;
}

CliCommandRegistration reg{{"render", "draw a recording into a PNG picture",
                            "Usage: korvid-cli render FILE OUT.png [--position P] [--screen-ms MS]\n"
                            "                  [--size WxH] [--trace-mode K] [--time] [--summary]\n\n"
                            "Draws the recording FILE as the program's view shows it, from frame P\n"
                            "(default 0) over MS milliseconds (default 1000), into a picture of\n"
                            "W x H pixels (default 1280x800). The channels share the height; the\n"
                            "time axis has the ticks the program gives that time per screen.\n"
                            "--trace-mode sets every channel's trace mode (0 envelope, 1 average,\n"
                            "2 smoothed average). --time prints the drawing time of the screen without\n"
                            "the start-up (pass_ms, the median of 3 further passes) and the passes the\n"
                            "picture took (passes). --summary first builds the recording's summary of\n"
                            "extremes, as the program does after opening, so that a long screen reads it\n"
                            "instead of every frame (with --time: summary_ms, the time it took, and\n"
                            "summarised 1 when the pass read it).\n",
                            &runRender}};

}  // namespace
