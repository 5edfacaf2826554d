#pragma once

#include "Par2Fixture.h"
#include "foundation/Log.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The folders of a test that drives the PAR2 thread, made afresh with an
// empty log: the download folder (folder), the one where files wait until
// they "arrive" (later) and the data folder's misc.
class Par2ThreadFolders : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(par2fixture::par2Available());
    ASSERT_TRUE(dir.isValid());
    LogQueue.clear();
    folder = dir.path() + QStringLiteral("/dl/");
    later = dir.path() + QStringLiteral("/later/");
    QDir().mkpath(folder);
    QDir().mkpath(later);
    QDir().mkpath(dir.path() + QStringLiteral("/data/misc"));
  }

  QTemporaryDir dir;
  QString folder, later;
};
