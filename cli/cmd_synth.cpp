// korvid-cli synth SCENARIO OUT.osd [--seconds S] [--seed N] [--truth TRUTH.json]
// korvid-cli synth --list
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "cli/commands.h"
#include "cli/json.h"
#include "recording/recerror.h"
#include "sim/recordingout.h"
#include "sim/scenarios.h"

namespace {

const char kUsage[] = "korvid-cli synth SCENARIO OUT.osd [--seconds S] [--seed N] [--truth TRUTH.json]";

void writeChannelIds(JsonWriter& json, const std::vector<uint8_t>& ids) {
  json.key("channels").beginArray();
  for (uint8_t id : ids) json.value(int(id));
  json.endArray();
}

void writeSparks(JsonWriter& json, const sim::Truth& truth) {
  json.key("sparks").beginArray();
  for (const sim::SparkTruth& t : truth.sparks) {
    const sim::Spark& s = t.spark;
    json.beginObject();
    json.key("frame").value((long long)s.frame);
    json.key("seconds").value(double(s.frame) / truth.frameRate);
    json.key("cylinder").value(s.cylinder);
    json.key("coil").value(s.coil);
    json.key("wasted").value(s.wasted);
    json.key("fault").value(sim::faultName(s.fault));
    json.key("advance_deg").value(s.advanceDeg);
    json.key("breakdown_kv").value(s.breakdownKV);
    json.key("burn_kv").value(s.burnKV);
    json.key("burn_ms").value(s.burnMs);
    json.key("burn_end_frame").value((long long)s.burnEndFrame);
    json.key("dwell_start_frame").value((long long)s.dwellStartFrame);
    json.key("rpm").value(s.rpm);
    json.key("primary_peak_v").value(t.primaryPeakVolts);
    json.key("primary_burn_v").value(t.primaryBurnVolts);
    json.key("polarity").value(t.polarity);
    writeChannelIds(json, t.channels);
    json.endObject();
  }
  json.endArray();
}

void writeInjections(JsonWriter& json, const sim::Truth& truth) {
  json.key("injections").beginArray();
  for (const sim::InjectionTruth& t : truth.injections) {
    const sim::Injection& i = t.injection;
    json.beginObject();
    json.key("frame").value((long long)i.startFrame);
    json.key("seconds").value(double(i.startFrame) / truth.frameRate);
    json.key("end_frame").value((long long)i.endFrame);
    json.key("width_ms").value(double(i.endFrame - i.startFrame) * 1000 / truth.frameRate);
    json.key("cylinder").value(i.cylinder);
    json.key("clamp_v").value(i.clampVolts);
    writeChannelIds(json, t.channels);
    json.endObject();
  }
  json.endArray();
}

void writeSensorEvents(JsonWriter& json, const sim::Truth& truth) {
  json.key("references").beginArray();
  for (const sim::ReferenceTruth& r : truth.references) {
    json.beginObject();
    json.key("channel").value(int(r.channel));
    json.key("frame").value((long long)r.frame);
    json.key("seconds").value(double(r.frame) / truth.frameRate);
    json.key("cylinder").value(r.cylinder);
    json.key("btdc_deg").value(r.btdcDeg);
    json.endObject();
  }
  json.endArray();
  json.key("pwm").beginArray();
  for (const sim::PwmTruth& p : truth.pwm) {
    json.beginObject();
    json.key("channel").value(int(p.channel));
    json.key("frame").value((long long)p.period.startFrame);
    json.key("off_frame").value((long long)p.period.offFrame);
    json.key("duty_percent").value(p.period.dutyPercent);
    json.endObject();
  }
  json.endArray();
}

void writeSerial(JsonWriter& json, const sim::Truth& truth) {
  json.key("serial").beginArray();
  for (const sim::SerialTruth& s : truth.serial) {
    json.beginObject();
    json.key("channel").value(int(s.channel));
    json.key("frame").value((long long)s.byte.startFrame);
    json.key("seconds").value(double(s.byte.startFrame) / truth.frameRate);
    json.key("byte").value(int(s.byte.value));
    json.key("from").value(s.byte.fromEcu ? "ecu" : "tester");
    json.endObject();
  }
  json.endArray();
  json.key("wakeups").beginArray();
  for (const sim::WakeupTruth& w : truth.wakeups) {
    json.beginObject();
    json.key("channel").value(int(w.channel));
    json.key("frame").value((long long)w.startFrame);
    json.key("end_frame").value((long long)w.endFrame);
    json.endObject();
  }
  json.endArray();
}

std::string truthJson(const sim::Truth& truth) {
  JsonWriter json;
  json.beginObject();
  json.key("format").value("korvid-synth-truth");
  json.key("version").value(1);
  json.key("scenario").value(truth.scenario);
  json.key("seed").value((unsigned long long)truth.seed);
  json.key("sample_rate").value(truth.frameRate);
  json.key("frames").value((long long)truth.frameCount);
  json.key("engine").beginObject();
  json.key("cylinders").value(truth.cylinders);
  json.key("firing_order").beginArray();
  for (int c : truth.firingOrder) json.value(c);
  json.endArray();
  json.key("ignition").value(truth.ignition);
  json.endObject();
  json.key("channels").beginArray();
  for (const sim::ChannelTruth& c : truth.channels) {
    json.beginObject();
    json.key("id").value(int(c.id));
    json.key("signal").value(c.signal);
    json.key("name").value(c.name);
    json.key("range_min_v").value(c.range.bottomHundredths / 100.0);
    json.key("range_max_v").value(c.range.topHundredths / 100.0);
    json.key("type").value(c.typeCode);
    json.endObject();
  }
  json.endArray();
  json.key("cycles").beginArray();
  for (const sim::CycleMark& c : truth.cycles) {
    json.beginObject();
    json.key("frame").value((long long)c.frame);
    json.key("seconds").value(double(c.frame) / truth.frameRate);
    json.key("rpm").value(c.rpm);
    json.endObject();
  }
  json.endArray();
  writeSparks(json, truth);
  writeInjections(json, truth);
  writeSensorEvents(json, truth);
  writeSerial(json, truth);
  json.key("spikes").beginArray();
  for (const sim::SpikeTruth& s : truth.spikes) {
    json.beginObject();
    json.key("channel").value(int(s.channel));
    json.key("frame").value((long long)s.frame);
    json.key("code_shift").value(s.codeShift);
    json.endObject();
  }
  json.endArray();
  json.endObject();
  return json.str() + "\n";
}

int listScenarios() {
  for (const sim::ScenarioInfo& s : sim::scenarioList())
    std::printf("%-18s %s (%g s)\n", s.name.c_str(), s.summary.c_str(), s.defaultSeconds);
  return 0;
}

int runSynth(const std::vector<std::string>& args) {
  CliArgs parsed(args, {"--seconds", "--seed", "--truth"}, {"--list"}, "synth");
  if (parsed.has("--list")) return listScenarios();
  parsed.expectPositional(2, kUsage);
  const std::string& scenario = parsed.positional()[0];
  const std::string& out = parsed.positional()[1];

  sim::SynthOptions options;
  options.seconds = parsed.number("--seconds", 0);
  if (parsed.has("--seconds") && !(options.seconds > 0)) throw CliError("synth", "--seconds must be above 0");
  const long long seed = parsed.integer("--seed", 1);
  if (seed < 0) throw CliError("synth", "--seed must not be negative");
  options.seed = uint64_t(seed);

  const auto& known = sim::scenarioList();
  if (std::none_of(known.begin(), known.end(), [&](const sim::ScenarioInfo& s) { return s.name == scenario; }))
    throw CliError(scenario, "unknown scenario (korvid-cli synth --list shows them)");
  std::unique_ptr<sim::Synthesis> synthesis;
  try {
    synthesis = sim::synthesise(scenario, options);
  } catch (const std::invalid_argument& e) {
    throw CliError("synth", e.what());
  }
  try {
    sim::writeRecording(*synthesis, out);
  } catch (const RecordingError& e) {
    throw CliError(out, e.what());
  }
  if (parsed.has("--truth")) {
    const std::string truthPath = parsed.value("--truth");
    std::ofstream file(truthPath, std::ios::binary | std::ios::trunc);
    file << truthJson(synthesis->truth());
    if (!file.flush()) throw CliError(truthPath, "cannot write the truth file");
  }
  return 0;
}

CliCommandRegistration reg{
    {"synth", "synthesise an engine recording (and what was put in it)",
     "Usage: korvid-cli synth SCENARIO OUT.osd [--seconds S] [--seed N] [--truth TRUTH.json]\n"
     "       korvid-cli synth --list\n\n"
     "Writes a compressed recording (version 251) of synthetic engine signals,\n"
     "the same bytes for the same scenario and seed (default 1). --seconds\n"
     "changes the scenario's length. --truth writes what was put into the\n"
     "recording as JSON: engine cycles, sparks, injections, sensor edges,\n"
     "serial bytes and spikes, each with its frame (sim/README.md describes\n"
     "the fields). --list prints the scenarios, one a line.\n",
     &runSynth}};

}  // namespace
