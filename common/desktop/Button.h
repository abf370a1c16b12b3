#pragma once
// A push button on a form, in the form's font. Backends: win32/Button_win.cpp, qt/Button_qt.cpp;
// Click and the default flag are portable (Button.cpp).
#include <memory>
#include <string>

#include "desktop/Form.h"

namespace tarvelo {

class TButton : public TObject {
 public:
  explicit TButton(TForm* owner);
  ~TButton() override;
  TButton(const TButton&) = delete;
  TButton& operator=(const TButton&) = delete;

  TNotifyEvent OnClick;
  void SetCaption(const std::u16string& caption);
  std::u16string Caption() const;
  void SetBounds(int left, int top, int width, int height);
  void SetVisible(bool visible);
  bool Visible() const;
  void Click();  // runs OnClick as a user's click would

  // The form's default button: Enter runs its click while it is shown (never while hidden).
  // At most one per form; setting another replaces it.
  void SetDefault(bool isDefault);
  bool Default() const;

  struct Impl;

 private:
  void ShowAsDefault(bool isDefault);  // backend: the look of a default button
  TForm* owner_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo
