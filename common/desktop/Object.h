#pragma once
// The base of every component, and the shape of its plain events.
#include <functional>

namespace tarvelo {

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

}  // namespace tarvelo
