/*
 * Holds a window's frame and root view controller; making it key registers it with the application
 * and marks it visible.
 */
#include "platform/window.h"

#include "platform/application.h"
#include "platform/trace.h"

namespace platform {

Window::Window(Rect frame) : frame_(frame) {
  trace("app", "window created");
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
  root_ = std::move(controller);
  trace("app", "root view controller set");
}

void Window::makeKeyAndVisible() {
  Application::shared().setKeyWindow(this);
  bool wasVisible = visible_;
  visible_ = true;
  trace("app", "window key and visible");
  // The root is shown only on the change from hidden to visible, so a root set after the first
  // call is never shown here.
  if (!wasVisible && root_) root_->showInWindow();
}

}  // namespace platform
