// The platform a run works through while it holds the station: a message
// box waits for the operator, and a box shown then would keep every other
// run waiting with it. So the boxes wait until the station is free again;
// everything else goes through at once.
#pragma once

#include <string>
#include <vector>

#include "platform/forwarding_platform.h"

class HeldBoxes : public ForwardingPlatform {
 public:
  using ForwardingPlatform::ForwardingPlatform;

  void ShowMessageBox(const std::string& text, const std::string& caption, BoxIcon icon) override {
    held_.push_back({text, caption, icon});
  }
  // Shows the boxes held so far, in their order.
  void ShowHeld() {
    for (const Box& box : held_) Inner().ShowMessageBox(box.text, box.caption, box.icon);
    held_.clear();
  }

 private:
  struct Box {
    std::string text;
    std::string caption;
    BoxIcon icon;
  };
  std::vector<Box> held_;
};
