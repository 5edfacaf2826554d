#pragma once

#include <QString>
#include <QStringList>

// The explorer's favourite folders as the file favorites.zdk keeps them:
// pairs of lines, at even index 2k the folder's display name and at 2k + 1
// its path. A favourite is known by the index of its name line (its tag);
// removing one lowers the tags after it by 2. The same folder may be a
// favourite more than once.
class ExplorerFavorites {
public:
  static QString fileName() { return QStringLiteral("favorites.zdk"); }
  // Larger files are not favourites written by the program.
  static constexpr qint64 MaxFileSize = 1024 * 1024;

  struct LoadResult {
    bool Damaged = false;
    QString Reason; // why the file is damaged
    QString KeptAs; // where the damaged file was moved; empty when it could not be
  };

  // Reads the file: a missing file means no favourites, a last name line
  // without its path is ignored. A file that cannot be read, is larger than
  // MaxFileSize or holds a NUL byte is damaged: nothing is loaded and it is
  // moved aside ("<file>.damaged"), so that the next save does not lose it;
  // when it cannot be moved, saves over it are refused. Text that is not
  // UTF-8 is read as Latin-1.
  LoadResult load(const QString &path);
  // Writes every line through a temporary file renamed over the old one.
  bool save(const QString &path, QString *error = nullptr) const;

  const QStringList &lines() const { return m_lines; }
  int count() const { return int(m_lines.size() / 2); }
  // The tag of the new favourite (the number of lines before adding).
  int add(const QString &name, const QString &path);
  // False when no favourite has this tag.
  bool remove(int tag);
  bool isTag(int tag) const { return tag >= 0 && tag % 2 == 0 && tag + 1 < m_lines.size(); }
  QString nameAt(int tag) const { return isTag(tag) ? m_lines.at(tag) : QString(); }
  QString pathAt(int tag) const { return isTag(tag) ? m_lines.at(tag + 1) : QString(); }

private:
  QStringList m_lines;
  QString m_unsafeToWrite; // a damaged file that stayed in its place
};
