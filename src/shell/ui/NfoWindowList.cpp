/*
 * Opens viewer windows for NFO text and keeps track of those still alive. openFile checks and
 * reads a file, then hands its text to open, which sets up the form before showing it. The list
 * holds guarded pointers, and a viewer's destruction removes its entry.
 */
#include "shell/ui/NfoWindowList.h"

#include "foundation/BoundedFileRead.h"
#include "foundation/LangConsts.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "foundation/TextFormat.h"
#include "foundation/ui/LanguageHook.h"
#include "shell/NfoText.h"
#include "shell/ui/TNFOform.h"

#include <QFile>
#include <QFileInfo>

NfoWindowList::NfoWindowList(TOptions &settings, QWidget *owner)
    : QObject(owner), m_settings(settings), m_owner(owner) {}

TNFOform *NfoWindowList::open(const QString &caption, const QString &text, bool hideSave) {
  auto *form = new TNFOform(m_settings, m_owner);
  if (LanguageHook *hook = LanguageHook::of(form); hook && ShowTranslationErrors) {
    hook->showErrorsWith(ShowTranslationErrors);
  }
  form->HideSave = hideSave;
  form->SaveFolder = SaveFolder;
  form->setText(text);
  form->setWindowTitle(caption);
  form->show();
  m_windows.append(form);
  // By the time destroyed is emitted the guarded pointers to the form are already null, so
  // dropping null entries removes the right one.
  connect(form, &QObject::destroyed, this,
          [this] { m_windows.removeIf([](const QPointer<TNFOform> &w) { return w.isNull(); }); });
  return form;
}

bool NfoWindowList::openFile(const QString &path, bool hideSave, QString *error) {
  QFile file(path);
  QString reason;
  QByteArray bytes;
  if (!file.open(QIODevice::ReadOnly)) {
    reason = file.errorString();
  } else if (file.size() > NfoText::MaxFileBytes) {
    reason = LangText(LangConst::str_nfo_too_large);
  } else {
    // Asks for one byte over the limit, so a file that grew after the size check is still noticed.
    // An empty reason means success, so an empty file opens an empty viewer.
    bytes = readAtMost(file, NfoText::MaxFileBytes + 1);
    if (bytes.size() > NfoText::MaxFileBytes) {
      reason = LangText(LangConst::str_nfo_too_large);
    }
  }
  if (!reason.isEmpty()) {
    const QString text = FormatText(LangText(LangConst::str_nfo_unreadable), {path, reason});
    transmitmsg(false, text, 2);
    if (error != nullptr) {
      *error = text;
    }
    return false;
  }
  open(QFileInfo(path).fileName(), NfoText::displayText(bytes), hideSave);
  return true;
}

QList<TNFOform *> NfoWindowList::windows() const {
  QList<TNFOform *> open;
  for (const QPointer<TNFOform> &window : m_windows) {
    if (window) {
      open.append(window);
    }
  }
  return open;
}

void NfoWindowList::closeAll() {
  // Walks a copy, because a viewer destroyed on the way changes m_windows.
  for (TNFOform *window : windows()) {
    window->discard();
  }
  m_windows.clear();
}
