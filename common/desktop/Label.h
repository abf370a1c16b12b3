#pragma once
// A text label drawn on the form's surface in the form's font, with a transparent background and
// sized to its text (one line). Backends: win32/Label_win.cpp, qt/Label_qt.cpp. A shown label
// is not bare surface (Form.cpp checks the labels' rectangles), so it needs no hit-testing.
#include <memory>
#include <string>

#include "desktop/Form.h"

namespace tarvelo {

class TLabel : public TObject {
 public:
  explicit TLabel(TForm* owner);  // shown, empty
  ~TLabel() override;
  TLabel(const TLabel&) = delete;
  TLabel& operator=(const TLabel&) = delete;

  void SetCaption(const std::u16string& caption);  // resizes the label to the text
  std::u16string Caption() const;
  void SetPosition(int left, int top);
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetVisible(bool visible);
  bool Visible() const;

  struct Impl;

 private:
  TForm* owner_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo
