#include "recording/headerwriter.h"

#include "recording/lebytes.h"
#include "recording/recerror.h"

namespace {

void writeDescriptor(le::Writer& out, const VersionLayout& layout, const ChannelDescriptor& d) {
  out.u8(d.id);
  out.shortText(d.name);
  out.u8(d.rangeCode);
  if (layout.hasMinMax) {
    out.i32(d.minValue);
    out.i32(d.maxValue);
  }
  if (layout.hasTypeCode) out.i32(d.typeCode);
  if (layout.hasDisplay) {
    out.u8(d.inverted);
    out.u8(d.traceMode);
    out.shortText(d.units, 50);
    out.f64(d.scale);
  }
  out.shortText(d.comment);
}

void writeMarker(le::Writer& out, const StoredMarker& m) {
  out.u32(m.color);
  out.i32(m.x);
  out.i32(m.number);
  out.u32(m.position);
  out.f64(m.time);
  out.u8(m.onScreen);
  out.i32(int32_t(m.text.size()));
  out.raw(m.text.data(), m.text.size());
}

}  // namespace

std::vector<uint8_t> encodeHeader(const HeaderToWrite& h) {
  const size_t n = h.channels.size();
  // Without channels the head byte would read back as another version.
  if (n == 0) throw RecordingError("в записи нет ни одного канала: такой файл не прочитать");
  if (n > size_t(maxChannelsOfVersion(h.version)))
    throw RecordingError("слишком много каналов для этой версии файла");

  le::Writer out;
  if (h.version >= kVersion250) {
    out.u8(uint8_t(h.version));
    out.u32(h.version == kVersion251 ? kCompressedFormatWord : uint32_t(h.version));
    out.u8(uint8_t(n));
    out.u32(0);  // no attachment
  } else {
    out.u8(uint8_t(h.version + int(n)));
  }
  const VersionLayout layout = layoutOf(h.version);
  for (const auto& d : h.channels) writeDescriptor(out, layout, d);
  if (layout.hasMarkers) {
    if (h.markers.size() > 255) throw RecordingError("слишком много маркеров (больше 255)");
    out.u8(uint8_t(h.markers.size()));
    for (const auto& m : h.markers) writeMarker(out, m);
  }
  out.i32(h.samplesPerBlock);
  if (h.channelSetOnly) return std::move(out.bytes());
  out.u32(h.length);
  if (layout.hasTotalRate) out.i32(h.totalRate);
  return std::move(out.bytes());
}
