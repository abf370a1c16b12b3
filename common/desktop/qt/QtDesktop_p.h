#pragma once
// Qt side of the desktop layer: what the Linux controls share (the form's windows, text
// conversion). Only the files in qt/ (and the tests of the Qt backend) include this.
#include <QColor>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <string>

#include "desktop/Form.h"
#include "desktop/FrameStyle.h"

namespace tarvelo {

inline QString ToQString(const std::u16string& text) {
  return QString::fromStdU16String(text);
}
inline std::u16string FromQString(const QString& text) {
  return text.toStdU16String();
}

// The frame style's colours for a QPainter.
inline QColor ToQColor(TRgb c) {
  return QColor(c.r, c.g, c.b);
}

// The frame's measures inside the outer window.
inline constexpr int kClientLeft = kFrameBorder;
inline constexpr int kClientTop = kFrameBorder + kCaptionHeight;

struct TForm::Impl {
  TForm* owner = nullptr;
  // The form's rectangle (frame included) and whether it is shown, as the handlers set them. The
  // window shows the part of it above the screens' bottom edge: nothing while it is parked below,
  // then the top strip that has slid up, so that no compositor ever has to keep a window partly
  // outside the screen (they keep windows inside it, and show a parked one at once).
  QRect logical;
  bool shown = false;
  bool raised = false;  // the main form's window asked for the focus when it first came
  QString caption;
  // Both null in a windowless program (TApplication::SetWindowless), whose forms are never shown.
  QWidget* window = nullptr;  // the borderless top-level window that paints the frame
  QWidget* client = nullptr;  // child of window at (kClientLeft, kClientTop); controls go here
  bool stayOnTop = false;
  bool showInTaskBar = true;
  // Our own window drag: the pointer and the window's top left corner where it began.
  bool dragging = false;
  QPoint dragPointer;
  QPoint dragWindow;
  // Where the press that OnMouseDown is handling right now was made.
  bool inPress = false;
  QPoint pressPointer;

  void ApplyWindowFlags();
  // Brings the window in line with the form's rectangle and visibility.
  void Sync();
  // Tells the form whether the pointer is on bare surface now (from the pointer's position).
  void UpdatePointer();
  void StartDrag(const QPoint& pointer);
  void DragTo(const QPoint& pointer);
};

}  // namespace tarvelo
