#pragma once
#include <memory>
#include <string>

#include "desktop/Form.h"

namespace tarvelo {

// A push button on a form. The converter's ProcessButton is never shown and clicked by program.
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

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo
