// Runs the queue-file fuzzer's corpus through the reader in every build.
#include "engine/queue/QueueFile.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

TEST(QueueFuzzCorpus, ReaderSurvivesEveryInput) {
  const QDir dir(QStringLiteral(ZENDRIK_TEST_DATA_DIR "/../../fuzz/corpus/queue_file"));
  const QStringList names = dir.entryList(QDir::Files);
  // A missing folder also yields an empty list, and the loop would then run no input at all;
  // stopping here tells that apart from a reader fault.
  ASSERT_FALSE(names.isEmpty());
  int accepted = 0;
  for (const QString &name : names) {
    SCOPED_TRACE(name.toStdString());
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    // The caller passes the version, so the same bytes are parsed once under each version number.
    for (int version = 1; version <= QueueFile::CurrentVersion; ++version) {
      std::vector<std::unique_ptr<QueueTreeNode>> read;
      const bool ok = QueueFile::ReadCollections(data.constData(), data.size(), version, read);
      if (!ok) {
        // A refused input must leave no half-read collections behind.
        EXPECT_TRUE(read.empty());
      } else if (version == QueueFile::CurrentVersion) {
        ++accepted;
        for (const auto &coll : read) {
          // WriteCollection takes no version, so the round trip is made for the current one only;
          // it compares the second writing with the first, not with the input.
          const QByteArray bytes = QueueFile::WriteCollection(*coll);
          std::vector<std::unique_ptr<QueueTreeNode>> again;
          ASSERT_TRUE(QueueFile::ReadCollections(bytes.constData(), bytes.size(), version, again));
          EXPECT_EQ(QueueFile::WriteCollection(*again[0]), bytes);
        }
      }
    }
  }
  EXPECT_GE(accepted, 2); // the valid seeds
}
