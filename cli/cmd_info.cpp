// korvid-cli info FILE
#include <cstdio>

#include "cli/json.h"
#include "cli/recordingcmds.h"

namespace {

int runInfo(const std::vector<std::string>& args) {
  CliArgs parsed(args, {}, {}, "info");
  parsed.expectPositional(1, "korvid-cli info FILE");
  const std::string& path = parsed.positional()[0];
  OscModel model;
  openForCli(model, path, kHeaderOnly);
  // Everything printed comes from the model after a kHeaderOnly open.
  const SampleStore& store = model.store;

  JsonWriter json;
  json.beginObject();
  json.key("version").value(store.version());
  json.key("channels").beginArray();
  // Each channel line pairs its display name with its record.
  for (const auto& line : model.Channels) {
    const TChannelRecord& ch = *line.rec;
    json.beginObject();
    json.key("id").value(ch.Id);
    json.key("name").value(line.name);
    // The range code and the trace mode are cast to int so that they are written as numbers.
    json.key("range").value(int(ch.RangeCode));
    json.key("min").value(ch.MinValue);
    json.key("max").value(ch.MaxValue);
    json.key("type").value(ch.TypeCode);
    // The units field is an empty string when the channel has no units record.
    json.key("units").value(ch.UnitsRec ? ch.UnitsRec->Units : std::string());
    json.key("scale").value(ch.Scale);
    json.key("trace_mode").value(int(ch.TraceMode));
    json.key("comment").value(ch.Comment);
    json.endObject();
  }
  json.endArray();
  json.key("markers").beginArray();
  for (const auto& m : model.Markers) {
    json.beginObject();
    json.key("number").value(m->number);
    json.key("position").value(m->position);
    json.key("time").value(m->time);
    json.key("color").value(m->color);
    json.key("text").value(m->text);
    json.endObject();
  }
  json.endArray();
  json.key("freq").value(model.freq());
  json.key("freq_div").value(model.freqDiv);
  json.key("filelen").value(model.filelen);
  json.key("samples_per_block").value(store.samplesPerBlock());
  json.key("compressed").value(store.compressed());
  // The block count is cast to long long for the writer.
  json.key("blocks").value((long long)store.blockCount());
  json.endObject();
  // The whole header goes out as a single JSON line, and the exit code is 0.
  std::printf("%s\n", json.str().c_str());
  return 0;
}

CliCommandRegistration reg{{"info", "print a recording's header as JSON",
                            "Usage: korvid-cli info FILE\n\n"
                            "Prints the header of the recording FILE as one JSON object: version,\n"
                            "channels, markers, freq, freq_div, filelen, samples_per_block,\n"
                            "compressed and blocks (the number of sample blocks). Texts are UTF-8.\n",
                            &runInfo}};

}  // namespace
