#pragma once
// A progress gauge we draw ourselves: range 0 to 100, values outside clamped, horizontal, no text.
// Backends: win32/Gauge_win.cpp, qt/Gauge_qt.cpp (Gauge.cpp holds the value and the look).
// It always fills the whole client area of its form, at every client size.
#include <memory>

#include "desktop/Form.h"
#include "desktop/FrameStyle.h"

namespace tarvelo {

// Both backends draw: a track with a one-pixel border, then the filled part from the left over
// Value percent of the inner width, a vertical gradient with a lighter top line.
struct TGaugeStyle {
  TRgb border;
  TRgb track;
  TRgb fillTop;
  TRgb fillBottom;
  TRgb fillHighlight;  // the first line of the filled part
  int inset = 0;       // between the control's edge and the track's border
};

inline constexpr TGaugeStyle kGaugeStyle{
    .border = {0xb7, 0xc1, 0xce},
    .track = {0xe6, 0xea, 0xf0},
    .fillTop = {0x4c, 0x9b, 0xf0},
    .fillBottom = {0x1f, 0x6f, 0xd1},
    .fillHighlight = {0x8c, 0xc3, 0xfa},
    .inset = 4,
};

// The width in pixels of the filled part for an inner width.
int GaugeFillWidth(int value, int innerWidth);

class TGauge : public TObject {
 public:
  explicit TGauge(TForm* owner);  // shown, value 0, filling the client area
  ~TGauge() override;
  TGauge(const TGauge&) = delete;
  TGauge& operator=(const TGauge&) = delete;

  void SetVisible(bool visible);
  bool Visible() const;
  // Clamped into 0..100; painted with the next paint.
  void SetValue(int value);
  int Value() const { return value_; }
  // Paints at once, not at the next paint cycle.
  void Repaint();

  struct Impl;

 private:
  void ValueChanged();  // backend: schedule a paint
  int value_ = 0;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo
