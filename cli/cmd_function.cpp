// korvid-cli function FILE --channel ID --entry N ...: one channel function
// applied headless as the function window applies it, its value per plot
// column printed, the screen optionally drawn.
#include <QImage>
#include <cstdio>

#include "app/recorderrules.h"
#include "cli/offscreen.h"
#include "cli/recordingcmds.h"
#include "functions/functionlist.h"
#include "functions/ui/viewfunctions.h"
#include "recording/formatfloat.h"
#include "view/ui/oscdraw.h"

namespace {

const char kUsage[] =
    "korvid-cli function FILE --channel ID --entry N [--placement channel|new] [--param NAME=VALUE ...]\n"
    "                  [--level CODE] [--position P] [--screen-ms MS] [--size WxH] [--png OUT.png]";

// The level button, pressed once by the tool.
struct ToolLevelButton : LevelButton {
  // Ignores the down state; setLevel uses only OnClick.
  void SetDown(bool) override {}
};

// The value as the pointer readout writes it, without the unit that some
// formats append ("-10°" gives "-10").
std::string numberText(const std::string& format, double value) {
  std::string text = formatFloat(format, value);
  // Cuts the text at the first character that is not a digit, sign or point: "12.5 Hz" gives
  // "12.5" and "-10°" gives "-10".
  const size_t end = text.find_first_not_of("+-0123456789.");
  return end == std::string::npos ? text : text.substr(0, end);
}

// Without --placement the entry's own choice is used (item 0 on the channel, 1 on a new channel).
// With it, the requested item is used, but it is refused when the entry's choice is not enabled
// and the request differs from it.
int placementItem(const CliArgs& parsed, const TChFunctionData& entry, const std::string& path, long long number) {
  const PlacementChoice choice = placementFor(&entry);
  if (!parsed.has("--placement")) return choice.item;
  const std::string placement = parsed.value("--placement");
  if (placement != "channel" && placement != "new") throw CliError(path, "--placement must be channel or new");
  const int item = placement == "channel" ? 0 : 1;
  if (!choice.enabled && item != choice.item)
    throw CliError(path, "entry " + std::to_string(number) + " goes " + (choice.item == 0 ? "on the channel" : "on a new channel") +
                             " only");
  return item;
}

void setParameters(const CliArgs& parsed, TChFunction& f, const std::string& path) {
  // Each --param is split at its first '=' and matched by exact name. Settings are applied in
  // command-line order, so a name given twice ends with its last value. A ParamTextError is turned
  // into a CliError that names the parameter.
  for (const std::string& setting : parsed.values("--param")) {
    const size_t equals = setting.find('=');
    if (equals == std::string::npos) throw CliError(path, "--param needs NAME=VALUE, not '" + setting + "'");
    const std::string name = setting.substr(0, equals);
    const ParamLine* line = nullptr;
    std::string names;
    for (const ParamLine& p : f.Params()) {
      // The loop has no break, so with duplicate names the last match wins and every name still
      // reaches the list offered in the error.
      if (p.name == name) line = &p;
      names += (names.empty() ? "" : ", ") + ("'" + p.name + "'");
    }
    if (!line)
      throw CliError(path, "the function has no parameter '" + name + "'" + (names.empty() ? "" : "; it has " + names));
    try {
      f.SetParamText(line->param.get(), setting.substr(equals + 1));
    } catch (const ParamTextError& e) {
      throw CliError(path, "parameter '" + name + "': " + e.what());
    }
  }
}

// The level through the level button and the meter, as a user picks it.
void setLevel(ToscDrawWindow& view, TChFunction& f, ToolLevelButton& button, long long code, const std::string& path) {
  f.AttachLevelButton(&button);
  // If OnClick is still empty after the button is attached, the function is treated as having no
  // level.
  if (!button.OnClick) throw CliError(path, "the function has no level");
  button.OnClick();
  const int source = view.model.positionOfId(f.Source());
  // The meter callback is called twice at the source channel's position with the raw code: first
  // with 1, then with 0 as its first argument. Each call is skipped if the view has no callback.
  if (const auto meter = view.metercallback) meter(1, source, uint8_t(code), 0);
  if (const auto meter = view.metercallback) meter(0, source, uint8_t(code), 0);
}

int runFunction(const std::vector<std::string>& args) {
  CliArgs parsed(args,
                 {"--channel", "--entry", "--placement", "--param", "--level", "--position", "--screen-ms", "--size",
                  "--png"},
                 {}, "function");
  parsed.expectPositional(1, kUsage);
  const std::string& path = parsed.positional()[0];
  // --channel and --entry are required. They are checked here because CliArgs treats every option
  // as optional.
  if (!parsed.has("--channel") || !parsed.has("--entry")) throw CliError(path, std::string("usage: ") + kUsage);
  const long long channel = parsed.integer("--channel", 0);
  const long long number = parsed.integer("--entry", 0);
  const long long position = parsed.integer("--position", 0);
  const long long screenMs = parsed.integer("--screen-ms", 1000);
  const long long level = parsed.integer("--level", 0);
  int width = 1280, height = 800;
  if (parsed.has("--size") && !parseViewSize(parsed.value("--size"), width, height))
    throw CliError(path, "--size must be WIDTHxHEIGHT, each 100..16384");
  const TFunctionList list = makeFunctionList();
  // Entries are counted from 1: --entry 1 picks list[0].
  if (number < 1 || number > int(list.size()))
    throw CliError(path, "--entry must lie in 1.." + std::to_string(list.size()));
  if (position < 0) throw CliError(path, "--position must not be negative");
  if (screenMs < 1 || screenMs > 100000000) throw CliError(path, "--screen-ms must lie in 1..100000000");
  if (level < 0 || level > 255) throw CliError(path, "--level must lie in 0..255");
  const TChFunctionData& entry = list[size_t(number - 1)];
  const int item = placementItem(parsed, entry, path, number);

  ensureOffscreenApplication();
  ToolLevelButton button;  // outlives the view and its functions
  ToscDrawWindow view;
  ViewFunctions functions{view};  // goes before the view
  view.resize(width, height);
  view.model.onmessage = [path](const std::string& text) { cliNote(path, text); };
  // The screen length, tick time and the reading all happen while redraw is suspended. The
  // channels are sized only after redraw resumes.
  view.model.suspendRedraw();
  view.setScreenLengthMS(int32_t(screenMs));
  view.TicksTime = ticksTimeOnOpening(int32_t(screenMs));
  reportingErrorsOf(path, [&] { view.readRecording(path, kShowRecording, 0); });
  view.model.resumeRedraw();
  view.autoSizeChannels();
  reportingErrorsOf(path, [&] { view.setPosition(position); });

  const TChannelRecord* source = view.model.channelById(int(channel));
  if (!source) throw CliError(path, "the recording has no channel " + std::to_string(channel));
  // The channel is selected before offeredFunctions is asked. The find compares addresses, which
  // works because offered holds pointers into the same list that entry refers to.
  view.model.SelectedId = int(channel);
  const std::vector<const TChFunctionData*> offered = offeredFunctions(view.model, list);
  if (std::find(offered.begin(), offered.end(), &entry) == offered.end())
    throw CliError(path, "entry " + std::to_string(number) + " (" + entry.Name + ") is not offered for channel " +
                             std::to_string(channel) + " of type " + std::to_string(source->TypeCode));
  TChFunction* f = nullptr;
  reportingErrorsOf(path, [&] { f = applyFunction(functions, &entry, item); });
  if (!f || !f->OutChannel) throw CliError(path, "the function could not be attached");
  // A new output channel adds a row, so the channel heights are sized again.
  if (f->Placement() == kOnNewChannel) view.autoSizeChannels();
  // The output channel is selected before the parameters, the level and the final redraw are
  // applied.
  view.model.SelectedId = f->OutChannel->Id;
  reportingErrorsOf(path, [&] {
    setParameters(parsed, *f, path);
    if (parsed.has("--level")) setLevel(view, *f, button, level, path);
    view.redraw();
  });

  const TChannelRecord& out = *f->OutChannel;
  // "0.00" is the format used when the output channel has no units record.
  const std::string format = out.UnitsRec ? out.UnitsRec->ValueFormat : "0.00";
  // Columns whose FirstFrame is negative hold no frame and print nothing. FirstFrame is indexed by
  // view x, while ColMax is indexed from the plot's left edge: with plotLeft 40, column x = 45
  // reads ColMax[5].
  for (int64_t x = view.pass.firstColumn(); x <= view.pass.lastColumn(); ++x) {
    const int64_t frame = view.pass.FirstFrame[size_t(x)];
    if (frame < 0) continue;
    const double value = f->valueOfColumn(out.ColMax[size_t(x - view.plotLeft())]);
    std::printf("%lld %lld %s\n", (long long)x, (long long)frame, numberText(format, value).c_str());
  }
  // The picture is saved after the printed values, from the last redraw. A failed save is reported
  // against the PNG path.
  if (parsed.has("--png") && !view.picture().save(QString::fromStdString(parsed.value("--png")), "PNG"))
    throw CliError(parsed.value("--png"), "cannot write the picture");
  return 0;
}

CliCommandRegistration reg{
    {"function", "apply a channel function and print its value per plot column",
     "Usage: korvid-cli function FILE --channel ID --entry N [--placement channel|new]\n"
     "                  [--param NAME=VALUE ...] [--level CODE] [--position P]\n"
     "                  [--screen-ms MS] [--size WxH] [--png OUT.png]\n\n"
     "Applies entry N (1..9) of the channel function list to channel ID of the\n"
     "recording FILE, as the function window does: on the channel or on a new\n"
     "channel (by default where the entry allows, the channel first). Its\n"
     "parameters keep their defaults unless --param sets one by its name (as the\n"
     "window lists it, e.g. --param 'Шкала ГЦ=10000'); --level picks the\n"
     "function's level (a raw code 0..255) through the level button.\n\n"
     "The screen starts at frame P (default 0) and lasts MS milliseconds\n"
     "(default 1000) in a view of W x H pixels (default 1280x800). For every plot\n"
     "column that holds frames one line is printed: the column (view x), the\n"
     "first frame in it, and the function's value there in its units, as the\n"
     "pointer readout shows it (duty in %, frequency in Hz, rpm, milliseconds,\n"
     "degrees, volts). --png draws the screen.\n\n"
     "Entries: 1 А+В, 2 А*В, 3 DUTY%, 4 frequency, 5 engine speed from ignition,\n"
     "6 injector pulse width, 7 ignition advance (SUZUKI V6), 8 cylinder power\n"
     "balance (an empty channel), 9 crankshaft speed.\n",
     &runFunction}};

}  // namespace
