// What the download results ask of the main window: the queue-size panel,
// the quota text, deferred warnings, the announcement of a finished
// collection and the viewers of header texts and decoded files.
#include "engine/queue/QueueModel.h"
#include "foundation/LangConsts.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "foundation/SoundFile.h"
#include "shell/StatusTexts.h"
#include "shell/ui/ErrorBox.h"
#include "shell/ui/NfoWindowList.h"
#include "shell/ui/TZendrikMainForm.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>

#include <utility>

// ------------------------------------------------------------------ services

void TZendrikMainForm::Updatequeuesizepanel() {
  QLabel *panel = m_panels.value(QStringLiteral("msb_queue"));
  if (!panel || !m_queue) {
    return;
  }
  // As the main timer writes it: the display mode and the language's units.
  const TStatusBarTexts texts = StatusBarTextsOfLanguage();
  const QString size = queueSizeText(m_options->QueueBytesMode,
                                     qMax<qint64>(0, m_queue->QueueRemainingBytes), texts);
  if (!size.isEmpty()) {
    panel->setText(fillText(texts.QueuePanel, size));
  }
}

void TZendrikMainForm::ShowQuotaText(const QString &text) {
  m_panels.value(QStringLiteral("msb_springpanel"))->setText(text);
}

void TZendrikMainForm::StartDeferredWarning() {
  requestWarning(std::exchange(DeferredWarningText, QString()));
}

void TZendrikMainForm::requestWarning(const QString &text) {
  // Shown a moment later from the event loop, never inside the code that
  // asks; each waiting text once, every one of them shown.
  if (text.isEmpty() || m_pendingWarnings.contains(text)) {
    return;
  }
  m_pendingWarnings << text;
  QTimer::singleShot(10, this, &TZendrikMainForm::showDeferredWarning);
}

void TZendrikMainForm::showDeferredWarning() {
  for (const QString &text : std::exchange(m_pendingWarnings, {})) {
    auto *box =
        new QMessageBox(QMessageBox::Warning, LangText(LangConst::str_warning_dialog_caption), text,
                        QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("DeferredWarningDialog"));
    box->setTextFormat(Qt::PlainText); // names from outside
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    emit warningShown(text);
  }
}

void TZendrikMainForm::AnnounceFinishedCollection(QueueTreeNode *collection) {
  if (!collection) {
    return;
  }
  if (m_options->TrayBalloon) {
    if (m_tray->isVisible()) {
      BalloonFolder = collection->DownloadDir;
      m_tray->showMessage(LangText(LangConst::str_download_complete), collection->Name);
    } else {
      // No tray to show the balloon: the log says it instead.
      transmitmsg(false,
                  LangEnglish(LangConst::str_download_complete) + QStringLiteral(": ") +
                      collection->Name,
                  1);
    }
  }
  // The chosen sound file, not waited for; a file that is not there plays
  // nothing, and the desktop's bell stands in only where no player is.
  if (m_options->PlaySound &&
      PlaySoundFile(m_options->OnFinishedDownload) == SoundFilePlay::NoPlayer) {
    QApplication::beep();
  }
}

NfoWindowList *TZendrikMainForm::nfoWindows() {
  if (m_nfoWindows == nullptr) {
    m_nfoWindows = new NfoWindowList(*m_options, this);
    // The language manager's list starts with blank lines.
    m_nfoWindows->ShowTranslationErrors = [this](const QString &errors) {
      requestWarning(errors.trimmed());
    };
  }
  return m_nfoWindows;
}

void TZendrikMainForm::ShowHeaderText(const QString &caption, const QString &text) {
  nfoWindows()->open(caption, text, true);
}

void TZendrikMainForm::OpenDecodedFile(const QString &path) {
  if (!path.endsWith(QLatin1String(".nfo"), Qt::CaseInsensitive)) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return;
  }
  QString error;
  if (!nfoWindows()->openFile(path, true, &error)) {
    ShowErrorBox(this, error, LangText(LangConst::str_warning_dialog_caption),
                 QMessageBox::Warning);
  }
}
