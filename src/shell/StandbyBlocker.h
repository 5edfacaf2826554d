#pragma once

// Keeps the machine from going to sleep while the program works. The program
// holds at most one block; tests replace the real one.
class StandbyBlocker {
public:
  virtual ~StandbyBlocker() = default;
  // Takes (true) or releases (false) the block. Returns the new blocked state:
  // `block` when the call succeeded, !block when it could not be made (the
  // state is then unchanged).
  virtual bool SetStandbyBlock(bool block) = 0;
};

// Without a way to block standby nothing changes.
class NoStandbyBlocker : public StandbyBlocker {
public:
  bool SetStandbyBlock(bool block) override { return !block; }
};
