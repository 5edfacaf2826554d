#pragma once

#include "ProgramFixture.h"
#include "WiredTabs.h"

#include <memory>

// The program with every tab's wiring joined to the window before its first
// show, as main() does, on one loopback server of one connection.
class WiredProgram : public ProgramFixture {
protected:
  WiredProgram() {
    beforeShow = [this] { tabs = std::make_unique<WiredTabs>(*runtime, *window, misc()); };
    writeServers(1, {1});
  }
  ~WiredProgram() override {
    shutDown();
    tabs.reset();
  }

  // The close road, then everything gone in main()'s order.
  void stop() {
    shutDown();
    tabs.reset();
    wiring.reset();
    delete window;
    window = nullptr;
    runtime.reset();
  }

  std::unique_ptr<WiredTabs> tabs;
};
