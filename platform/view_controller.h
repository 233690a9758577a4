// A view controller: its view is loaded once, when it is first shown; then it hears that it
// will appear and did appear. Subclasses override the life-cycle steps they need.
#pragma once

#include <memory>

namespace platform {

class ViewController : public std::enable_shared_from_this<ViewController> {
 public:
  virtual ~ViewController() = default;

  bool isViewLoaded() const { return viewLoaded_; }
  void loadViewIfNeeded();
  // The window calls this when it shows the controller as its root.
  void showInWindow();

  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool /*animated*/) {}
  virtual void viewDidAppear(bool /*animated*/) {}
  virtual void didReceiveMemoryWarning() {}

 private:
  bool viewLoaded_ = false;
};

}  // namespace platform
