/*
 * Runs viewDidLoad at most once, then both appear hooks, unanimated, on each show.
 */
#include "platform/view_controller.h"

namespace platform {

void ViewController::loadViewIfNeeded() {
  if (viewLoaded_) return;
  viewLoaded_ = true;
  viewDidLoad();
}

void ViewController::showInWindow() {
  loadViewIfNeeded();
  viewWillAppear(false);
  viewDidAppear(false);
}

}  // namespace platform
