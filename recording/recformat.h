// The recording file ("osd") and channel-set file ("osc"): the header as it is
// stored, independent of any view. samplestore.cpp parses it,
// headerwriter.cpp writes it.
//
//   head byte H
//   [H >= 250: format word F (u32), channel count N (u8), attachment (u32 len + bytes)]
//   N channel descriptors   (fields depend on the version, see ChannelDescriptor)
//   [version >= 220: marker count (u8) + markers]
//   samples per block (i32), length (u32)
//   [version > 100 and more bytes follow: total rate (i32)]
//   [compressed: block count - 1 (i32), block index: (i64 position, i32 size) x count]
//   sample data
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Versions the head byte encodes.
enum RecordingVersion : int {
  kVersion0 = 0,
  kVersion100 = 100,
  kVersion200 = 200,
  kVersion210 = 210,
  kVersion220 = 220,
  kVersion230 = 230,
  kVersion240 = 240,
  kVersion250 = 250,
  kVersion251 = 251,
};

// The format word that marks a compressed file (versions 250..255).
constexpr uint32_t kCompressedFormatWord = 251;
// Frames per block of every file that stores a total rate.
constexpr int32_t kStandardSamplesPerBlock = 100000;

// One stored channel as its descriptor holds it. Texts are raw CP1251 bytes.
struct ChannelDescriptor {
  uint8_t id = 0;
  std::string name;
  uint8_t rangeCode = 0;
  int32_t minValue = 0;     // hundredths, value at raw 255
  int32_t maxValue = 0;     // hundredths, value at raw 0
  int32_t typeCode = 9;     // 9 when the version stores none
  uint8_t inverted = 0;     // stored, never applied on reading
  uint8_t traceMode = 0;
  std::string units;        // at most 50 bytes kept
  double scale = 0;
  std::string comment;
};

// A time marker as stored (the view's TMarkerInfo carries the same fields).
struct StoredMarker {
  uint32_t color = 0;
  int32_t x = 0;
  int32_t number = 0;
  uint32_t position = 0;  // frame index
  double time = 0;        // seconds
  uint8_t onScreen = 0;
  std::string text;       // CP1251
};

struct BlockIndexEntry {
  int64_t filePosition = 0;
  int32_t unitSize = 0;
};

// What each version stores in its descriptors.
struct VersionLayout {
  bool hasMinMax;       // versions above 200
  bool hasTypeCode;     // 100, 200, 230, 240, 250..255
  bool hasDisplay;      // 240 and above: inverted, trace mode, units, scale
  bool hasMarkers;      // 220 and above
  bool hasRatePrefix;   // 0 and 100: every block starts with its per-channel rate
  bool hasTotalRate;    // above 100
};
VersionLayout layoutOf(int version);

// Decodes the head byte: version and stored channel count (the latter only
// below 250; versions 250..255 store N separately).
struct HeadByte {
  int version;
  int channelCount;
};
HeadByte decodeHeadByte(uint8_t h);

// The most stored channels a file of `version` can describe. Below 250 the
// head byte holds version + N and the next version's values begin 9 or 10
// further on; versions 250 and above keep N in a byte of its own.
int maxChannelsOfVersion(int version);

// min and max in hundredths for versions that store none. Returns false for
// codes without a default (the caller keeps what it had).
bool defaultLimitsOfRange(uint8_t rangeCode, int32_t& minValue, int32_t& maxValue);

// True for the type codes whose channels are drawn as a column average.
bool typeWantsAverageTrace(int32_t typeCode);
