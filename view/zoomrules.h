// The zoom window's rules as plain functions: the span and the time-axis
// step a new window starts with, and the step a new span asks for.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

// A whole number typed into a box (blanks around it allowed), or nothing.
std::optional<int32_t> parseWholeNumber(const std::string& text);

// The time-axis step (ms) of a window opened on a span of rlen ms: an
// eleventh of it, so about ten steps fit ("110 px of a 1100 px second"
// gives 100 ms and a 9 ms step).
int32_t zoomTickOfSpan(int32_t rlen);

// After the span (ms) changed: nothing when 5 to 20 steps of `tickMs` fill
// it, else the step that gives about ten, at least 1 ms. A step of 0 or less
// always asks for a new one.
std::optional<int32_t> zoomTickForSpan(int32_t span, int32_t tickMs);
