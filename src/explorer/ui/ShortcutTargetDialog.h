#pragma once

#include <QFileDialog>
#include <QString>

// The chooser of New Shortcut: a shortcut may open a file or a folder. Qt's
// own file dialog (a native one cannot be told to take a folder) shows both;
// Open on a selected folder chooses that folder, and a double click still
// goes into it.
class ShortcutTargetDialog : public QFileDialog {
  Q_OBJECT
public:
  ShortcutTargetDialog(QWidget *parent, const QString &folder);

  // The file or folder chosen; empty until the dialog was accepted.
  QString chosen() const { return m_chosen; }

  void accept() override;
  void done(int result) override;

private:
  QString m_chosen;
};
