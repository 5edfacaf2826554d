#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The repairs begun and not yet finished with their clean-up, kept in
// "misc/par2repairs.zdk" of the data folder: a repair is entered before the
// par2 program starts and leaves once its outcome is known and its
// left-overs (par2's ".1" backups, the used recovery volumes) are gone. An
// entry found at start is a repair that a shut-down or a crash cut short:
// it is done again, with its clean-up. Written through a temporary file, so
// a crash leaves the old or the new list. Post-processing thread only.
class Par2RepairJournal {
public:
  struct Entry {
    QString SetPath;       // the PAR2 file par2 was given
    QString IndexFileName; // whose base names the recovery volumes
    QStringList FileNames; // the set's data files
    // Files beside the set's own that hold its blocks (a file posted under
    // another name): par2 was given them, and a repair done again needs them
    // too, while the state file does not keep them.
    QStringList ExtraFiles;
    bool operator==(const Entry &) const = default;
  };

  explicit Par2RepairJournal(const QString &DataDir);

  QList<Entry> Entries() const;
  void Add(const Entry &E); // replaces an entry of the same SetPath
  void Remove(const QString &SetPath);

  QString Path() const { return m_path; }

private:
  void save(const QList<Entry> &Entries);

  QString m_path;
};
