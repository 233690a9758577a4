// The device's main screen.
#pragma once

#include "platform/geometry.h"

namespace platform {

class Screen {
 public:
  static Screen& main();
  Rect bounds() const { return bounds_; }
  void setBounds(Rect bounds) { bounds_ = bounds; }

 private:
  Rect bounds_{0, 0, 375, 667};
};

}  // namespace platform
