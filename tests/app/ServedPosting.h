#pragma once

#include "support/NewsServerProcess.h"
#include "support/SamplePosting.h"

#include <QStringList>

// The posting's articles on the loopback server (its PAR2 set from the
// spool); the articles named are answered with 430.
inline void servePosting(NewsServerProcess &server, const SamplePosting &posting,
                         const QStringList &missing = {}) {
  server.addSpool(posting.spoolFolder());
  for (const auto &p : posting.postings()) {
    server.addPosting(p, SamplePosting::Group);
  }
  for (const QString &id : missing) {
    server.addFault(QStringLiteral("missing id=") + id);
  }
}
