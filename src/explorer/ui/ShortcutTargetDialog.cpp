#include "explorer/ui/ShortcutTargetDialog.h"

#include "foundation/LangConsts.h"

#include <QFileInfo>

ShortcutTargetDialog::ShortcutTargetDialog(QWidget *parent, const QString &folder)
    : QFileDialog(parent, LangText(LangConst::explorer_shortcut_target), folder) {
  setObjectName(QStringLiteral("ShortcutTargetDialog"));
  setOption(QFileDialog::DontUseNativeDialog);
  setFileMode(QFileDialog::ExistingFile);
  setAcceptMode(QFileDialog::AcceptOpen);
}

void ShortcutTargetDialog::accept() {
  const QStringList files = selectedFiles();
  if (files.size() == 1 && QFileInfo(files.first()).isDir()) {
    // The file mode would go into the folder: it is the choice instead.
    m_chosen = files.first();
    QDialog::accept();
    return;
  }
  QFileDialog::accept(); // a file: accepted as usual, or the dialog stays
}

void ShortcutTargetDialog::done(int result) {
  // Before the accepted signal, which reads the choice.
  if (result == QDialog::Accepted && m_chosen.isEmpty()) {
    m_chosen = selectedFiles().value(0);
  }
  QFileDialog::done(result);
}
