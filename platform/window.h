// A window over part of the screen with a root view controller. Making it key and visible
// shows the root view controller (which loads its view the first time).
#pragma once

#include <memory>

#include "platform/geometry.h"
#include "platform/view_controller.h"

namespace platform {

class Window {
 public:
  explicit Window(Rect frame);

  Rect frame() const { return frame_; }
  bool autoresizesSubviews() const { return autoresizesSubviews_; }
  void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }

  const std::shared_ptr<ViewController>& rootViewController() const { return root_; }
  void setRootViewController(std::shared_ptr<ViewController> controller);

  // Makes this the application's key window and shows it.
  void makeKeyAndVisible();
  bool isVisible() const { return visible_; }

 private:
  Rect frame_;
  bool autoresizesSubviews_ = false;
  bool visible_ = false;
  std::shared_ptr<ViewController> root_;
};

}  // namespace platform
