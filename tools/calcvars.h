// The calculator's variables: "ch" + a channel number + a measurement word
// name a live pulse readout of the oscilloscope's view ("ch1Freq",
// "ch3Duty", "ch10DurationU"). The digits are read greedily, so "ch10Freq"
// is channel 10, not channel 1.
#pragma once
#include <string>

class OscModel;

enum class LiveVariableAnswer {
  NotAVariable,    // the name does not have the form: the parser calls it unknown
  ChannelMissing,  // the form is right but there is no such channel: "Ошибка!"
  Found,
};

constexpr int kFirstCalcChannel = 1;
constexpr int kLastCalcChannel = 10;

// The value of the variable `name` over the channel records of `scope`.
// The words: Duration (the period / 100), DurationU and DurationD (the two
// half-periods / 100), Freq, Duty. Case does not matter.
LiveVariableAnswer liveVariable(const OscModel& scope, const std::string& name, long double& value);
