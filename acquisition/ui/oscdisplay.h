// The oscilloscope loop's view (OscDisplay) over a ToscDrawWindow: a
// screen becomes the view's live frames and their shift, the rolling strip
// its ring positions. The page and the headless command use the same
// adapter, so both draw exactly alike.
#pragma once
#include "acquisition/oscilloscope.h"

class ToscDrawWindow;

class DrawWindowDisplay final : public OscDisplay {
 public:
  explicit DrawWindowDisplay(ToscDrawWindow& view) : view_(view) {}

  OscModel& Model() override;
  void loadRecordingHeader(const std::string& path) override;
  int32_t viewWidth() const override;
  int32_t plotWidth() const override;
  void setScreenLengthMS(int32_t milliseconds) override;
  void showScreen(const uint8_t* first, int64_t frames, double shiftFrames) override;
  void setRoll(bool on) override;
  void resetRoll() override;
  void showRoll(const uint8_t* ring, int64_t ringBytes, int64_t end, int64_t start, bool wrapped) override;
  void autoSize() override;

 private:
  ToscDrawWindow& view_;
};
