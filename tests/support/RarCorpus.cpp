/*
 * Reads the corpus list, corpus.tsv, into cases and compares an extraction's result with what a
 * case expects. LoadRarCorpus() relies on the order of lines: a "case" line opens a case and the
 * file, dir and link lines after it add to its expectations. CheckRarCorpusOutput() then looks up
 * each expected path and joins the differences into one text.
 */
#include "support/RarCorpus.h"

#include "BuildPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

QStringList RarCorpusCase::volumes() const {
  QStringList out = QDir(folder).entryList(QDir::Files | QDir::Hidden);
  // Plain character order puts "a.r00" before "a.rar", so the front of this list need not be
  // firstVolume.
  out.sort();
  return out;
}

QString RarCorpusFolder() {
  return QStringLiteral(ZENDRIK_SOURCE_DIR "/tests/postprocess/data/rar");
}

QList<RarCorpusCase> LoadRarCorpus(const QString &folder) {
  QList<RarCorpusCase> cases;
  QFile file(folder + "/corpus.tsv");
  if (!file.open(QIODevice::ReadOnly)) {
    return cases;
  }
  for (const QByteArray &raw : file.readAll().split('\n')) {
    const QStringList f = QString::fromUtf8(raw).split('\t');
    if (f.size() < 3) {
      continue;
    }
    if (f[0] == QLatin1String("case") && f.size() >= 6) {
      RarCorpusCase c;
      c.name = f[1];
      c.good = f[2] == QLatin1String("good");
      c.firstVolume = f[3];
      c.password = f[4];
      c.note = f[5];
      c.folder = folder + '/' + c.name;
      cases << c;
      continue;
    }
    // An entry line counts only while its case is the latest one read; the empty check must come
    // first because last() needs an element.
    if (cases.isEmpty() || cases.last().name != f[1]) {
      continue;
    }
    RarCorpusExpect e;
    e.path = f[2];
    if (f[0] == QLatin1String("file") && f.size() >= 5) {
      e.kind = RarCorpusExpect::File;
      e.size = f[3].toLongLong();
      e.sha256 = f[4].toLatin1();
    } else if (f[0] == QLatin1String("dir")) {
      e.kind = RarCorpusExpect::Directory;
    } else if (f[0] == QLatin1String("link") && f.size() >= 4) {
      e.kind = RarCorpusExpect::Link;
      e.target = f[3];
    } else {
      continue;
    }
    cases.last().expected << e;
  }
  return cases;
}

namespace {

QString linkText(const QString &path) {
  QByteArray buffer(4096, Qt::Uninitialized);
  // readlink gives the target as stored, relative or not, and adds no terminating zero, hence the
  // cut to n bytes.
  const ssize_t n =
      ::readlink(QFile::encodeName(path).constData(), buffer.data(), size_t(buffer.size()));
  return n > 0 ? QFile::decodeName(buffer.left(n)) : QString();
}

} // namespace

QString CheckRarCorpusOutput(const RarCorpusCase &c, const QString &outFolder) {
  QStringList wrong;
  for (const RarCorpusExpect &e : c.expected) {
    const QString path = outFolder + '/' + e.path;
    const QFileInfo info(path);
    switch (e.kind) {
    case RarCorpusExpect::File: {
      QFile file(path);
      // Opening would follow a link and read its target, so a link in place of a file is ruled out
      // first.
      if (info.isSymLink() || !file.open(QIODevice::ReadOnly)) {
        wrong << e.path + ": missing";
        break;
      }
      const QByteArray data = file.readAll();
      // toHex() gives lower-case digits, so the list's hashes must be lower-case too.
      if (data.size() != e.size ||
          QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex() != e.sha256) {
        wrong << QStringLiteral("%1: %2 bytes, not the original").arg(e.path).arg(data.size());
      }
      break;
    }
    case RarCorpusExpect::Directory:
      if (!info.isDir() || info.isSymLink()) {
        wrong << e.path + ": no folder";
      }
      break;
    case RarCorpusExpect::Link:
      if (!info.isSymLink() || linkText(path) != e.target) {
        wrong << e.path + ": not a link to " + e.target;
      }
      break;
    }
  }
  return wrong.join(QStringLiteral("; "));
}
