#pragma once
// Qt side of the desktop layer: what the Linux controls share (the form's windows, text
// conversion). Only *_linux.cpp files include this.
#include <QString>
#include <QWidget>
#include <string>

#include "desktop/Form.h"

namespace tarvelo {

inline QString ToQString(const std::u16string& text) {
  return QString::fromStdU16String(text);
}
inline std::u16string FromQString(const QString& text) {
  return text.toStdU16String();
}

// The frame's measures inside the outer window.
inline constexpr int kClientLeft = kFrameBorder;
inline constexpr int kClientTop = kFrameBorder + kCaptionHeight;

struct TForm::Impl {
  TForm* owner = nullptr;
  QWidget* window = nullptr;  // the borderless top-level window that paints the frame
  QWidget* client = nullptr;  // child of window at (kClientLeft, kClientTop); controls go here
  bool stayOnTop = false;
  bool showInTaskBar = true;

  void ApplyWindowFlags();
};

}  // namespace tarvelo
