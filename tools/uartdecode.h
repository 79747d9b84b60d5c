// The serial line decoder: asynchronous frames (a start bit, K data bits
// least significant first, a stop bit) read back from the level crossings of
// a recorded line, the pauses between them, the bit rate measured from the
// shortest run, and the text export of the bytes.
//
// The crossings split the line into runs of one level. The first recorded
// crossing starts a start bit (the line falls to 0), and the level
// alternates from run to run:
//
//   line  ~~~~~|_____|~~~~~~~~~~|_____|~~~~|________...
//   runs       c0    c1         c2    c3   c4
//   level        0       1        0     1     0
//
// A run of m samples holds round(m / b) bits, b = round(rate / baud) samples
// per bit. A frame takes K bits after its start bit from as many runs as it
// needs; a level-1 run that holds more is the stop bit and idle line.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class OscModel;

// Flags of the decoder's crossing searches: frames of the crossings, both
// directions, the first falling code (a rising line voltage) only starts the
// timing, samples as recorded.
constexpr uint8_t kUartSearchFlags = 141;
constexpr uint32_t kUartSearchLimit = 100000;

struct UartSettings {
  int32_t freq = 0;    // samples per second
  int32_t baud = 0;
  int bits = 8;        // K, data bits per frame
};

struct UartFrame {
  std::string bits;    // "0" and "1", the first bit received rightmost
  uint32_t value = 0;  // the bits read as a binary number
  uint32_t start = 0;  // frame of the start bit's edge
  uint32_t end = 0;    // start + b (K + 1)
};

struct UartLine {
  std::vector<UartFrame> frames;
  // A frame broken by a low run longer than its bits: decoding stopped at
  // the end of that run.
  std::optional<uint32_t> brokenAt;
};

// The bit time in samples, or 0 when the rate cannot give one.
int32_t uartBitSamples(int32_t freq, int32_t baud);

// Decodes runs from the crossing frames of a line. `spanEnd` is the last
// frame searched; when every crossing was recorded (`complete`), a frame in
// progress at the last crossing is closed by the run from there to spanEnd.
// `progress` is told the end of each frame. Needs uartBitSamples > 0 and
// bits >= 1.
UartLine decodeRuns(const std::vector<int32_t>& crossings, uint32_t spanEnd, bool complete,
                    const UartSettings& settings, const std::function<void(uint32_t frameEnd)>& progress = {});

// The crossings of the channel at list position `channel` over from..to and
// the decoded frames.
UartLine decodeLine(OscModel& view, int channel, uint8_t level, uint32_t from, uint32_t to,
                    const UartSettings& settings, const std::function<void(uint32_t frameEnd)>& progress = {});

// The bit rate the shortest run gives (rate div shortest run), or nothing
// when the line does not cross the level twice over the span.
std::optional<int32_t> measureBaud(OscModel& view, int channel, uint8_t level, uint32_t from, uint32_t to);
// The same from crossing frames.
std::optional<int32_t> baudOfShortestRun(const std::vector<int32_t>& crossings, int32_t freq);

// One row of the result: a frame of either line, or a pause.
struct UartRow {
  enum Kind { Frame, Pause } kind = Frame;
  int line = 0;          // 0 TxD, 1 RxD
  UartFrame frame;
  double pauseMs = 0;    // as shown: rounded to 0.001 ms
};

// The rows of the result grid: the frames of both lines in the order of
// their starts, with a pause row before every frame that starts more than
// two bit times after the end of the frames before it (when `pauses`).
std::vector<UartRow> uartRows(const UartLine& txd, const UartLine& rxd, const UartSettings& settings, bool pauses);

// Cell texts.
std::string uartHexText(uint32_t value);   // at least two upper-case hex digits
std::string uartPauseText(double ms);      // "0.000"
// "Error 2 " and the time of the frame in seconds, "0.000 sec".
std::string uartBrokenText(uint32_t frame, int32_t freq);

// The text export: bytes separated by blanks, `bytesPerLine` to a line; a
// pause of at least `thresholdMs` ends the line and writes its length and
// " ms" (with `writePauses`) or an empty line. Lines end with CR LF.
std::string uartExportText(const std::vector<UartRow>& rows, double thresholdMs, int bytesPerLine, bool writePauses);
