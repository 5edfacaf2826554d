#pragma once

#include <QDateTime>

// The source of "now" for a feed's due times and item dates; tests move it
// by hand.
class RssClock {
public:
  virtual ~RssClock() = default;
  virtual QDateTime now() = 0;
};

// The system's wall clock.
class SystemRssClock : public RssClock {
public:
  QDateTime now() override { return QDateTime::currentDateTime(); }
};
