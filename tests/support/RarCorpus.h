#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The corpus of real RAR archives in tests/postprocess/data/rar (made by
// RARLAB's rar, see make_corpus.py there): each case names its first volume,
// its password, whether it is a good archive, and what an extraction must
// give.
struct RarCorpusExpect {
  enum Kind { File, Directory, Link };
  Kind kind = File;
  QString path; // relative to the extraction folder
  qint64 size = 0;
  QByteArray sha256; // hex
  QString target;    // of a link
};

struct RarCorpusCase {
  QString name;
  bool good = false;
  QString firstVolume;
  QString password;
  QString note;
  QList<RarCorpusExpect> expected;
  QString folder; // the case's folder in the corpus

  // The case's files (its volumes), sorted.
  QStringList volumes() const;
};

// The corpus folder of the source tree.
QString RarCorpusFolder();
QList<RarCorpusCase> LoadRarCorpus(const QString &folder = RarCorpusFolder());
// What in outFolder differs from the case's expectations; empty when they
// all hold (files byte for byte, folders, links as links with their target).
QString CheckRarCorpusOutput(const RarCorpusCase &c, const QString &outFolder);
