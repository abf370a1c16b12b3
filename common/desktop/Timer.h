#pragma once
#include <memory>

#include "desktop/Form.h"

namespace tarvelo {

// A message-based timer of the main thread; ticks arrive only while messages are handled.
class TTimer : public TObject {
 public:
  TTimer();
  ~TTimer() override;
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  TNotifyEvent OnTimer;
  void SetInterval(int ms);  // default 1000
  int Interval() const;
  void SetEnabled(bool enabled);  // switching on starts a fresh interval
  bool Enabled() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo
