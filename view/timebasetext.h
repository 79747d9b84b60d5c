// Time per screen and time-axis ticks as the user types them into the
// time-base boxes of the recorder, the oscilloscope and the zoom windows.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

// Time per screen typed as "100 ms", "1 sec", "0.5 sec": the number before
// the first blank, a real number when it has a decimal point, multiplied by
// 1000 when the text says "sec". Nothing when the text has no blank or the
// number does not read (the caller shows "Ошибка при задании развертки" and
// uses 1 ms).
std::optional<int32_t> ParseScreenLength(const std::string& text);

// The tick a time per screen calls for. When the screen holds more than 20
// or fewer than 5 ticks, the tick becomes a tenth of the screen: a whole
// number when that is above 1, else with two decimals. Nothing when the tick
// is right as it is.
std::optional<std::string> tickForScreen(int32_t screenMs, double tickMs);

// The view's TicksTime (tenths of a millisecond) for a tick typed in
// milliseconds: nothing when unreadable, 0 means the text must become "2".
std::optional<int32_t> ticksTimeOfTick(const std::string& text);

// The TicksTime a recording just opened gets at a time per screen: the
// tick box starts at 100 ms and tickForScreen moves it.
int32_t ticksTimeOnOpening(int32_t screenMs);
