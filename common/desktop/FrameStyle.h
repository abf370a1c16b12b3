#pragma once
// The look of our own window frame, one description for both backends, so that a form looks the
// same on Windows and on a Linux desktop. The frame's measures are in Form.h.
#include <cstdint>

namespace tarvelo {

struct TRgb {
  uint8_t r = 0, g = 0, b = 0;
};

struct TFrameStyle {
  // The 3 px border, drawn as three one-pixel rings from the outside in.
  TRgb borderOuter;
  TRgb borderMiddle;
  TRgb borderInner;
  // The caption bar: a vertical gradient, a one-pixel rule on its last line, the icon and text.
  TRgb captionTop;
  TRgb captionBottom;
  TRgb captionRule;
  TRgb captionText;
  int captionTextWeight = 400;  // 100..900, as CSS, Qt 6 and Win32 (FW_*) count it
  int captionIconLeft = 0;      // from the caption bar's left edge
  int captionIconSize = 0;
  int captionTextLeft = 0;     // from the caption bar's left edge when there is no icon
  int captionIconTextGap = 0;  // between the icon and the text
  int captionTextRight = 0;    // room kept free at the bar's right end
  // The close box at the bar's right end, where a form shows one: a square, a cross of two
  // diagonal strokes inside it; on a red field while the pointer is on it.
  int closeBoxSize = 0;
  int closeBoxRight = 0;  // from the bar's right edge
  int closeCrossInset = 0;
  int closeCrossWidth = 0;
  TRgb closeCross;
  TRgb closeHotField;
  TRgb closeHotCross;
  // The client area behind the controls.
  TRgb client;
};

inline constexpr TFrameStyle kFrameStyle{
    .borderOuter = {0x6b, 0x78, 0x8a},
    .borderMiddle = {0xc6, 0xcf, 0xda},
    .borderInner = {0xe9, 0xed, 0xf2},
    .captionTop = {0xfa, 0xfb, 0xfd},
    .captionBottom = {0xdd, 0xe3, 0xeb},
    .captionRule = {0xb3, 0xbd, 0xca},
    .captionText = {0x1f, 0x33, 0x4d},
    .captionTextWeight = 700,
    .captionIconLeft = 4,
    .captionIconSize = 16,
    .captionTextLeft = 5,
    .captionIconTextGap = 5,
    .captionTextRight = 4,
    .closeBoxSize = 17,
    .closeBoxRight = 2,
    .closeCrossInset = 5,
    .closeCrossWidth = 2,
    .closeCross = {0x1f, 0x33, 0x4d},
    .closeHotField = {0xc4, 0x2b, 0x1c},
    .closeHotCross = {0xff, 0xff, 0xff},
    .client = {0xf4, 0xf6, 0xf9},
};

}  // namespace tarvelo
