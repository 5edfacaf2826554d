#pragma once

#include <QPointer>
#include <QWidget>

class NfoLinkHighlighter;
class QAction;
class QMenu;
class QPlainTextEdit;
struct TOptions;

// One NFO viewer: the release notes of a posting in a read-only text view
// (`nfomemo`) whose web addresses open in the browser with a single click.
// It opens at the size, place and font the last closed viewer left in the
// [NFO form] settings and leaves its own there when the user closes it. Its
// text and background take the skin's window colours.
class TNFOform : public QWidget {
  Q_OBJECT
public:
  TNFOform(TOptions &settings, QWidget *owner = nullptr);

  // The text as the caller turned it into plain text.
  void setText(const QString &text);
  QString text() const;
  // Hides "Save NFO" (the queue's preview: the file is on disk already).
  bool HideSave = false;
  // The folder the save dialog opens in.
  QString SaveFolder;

  QPlainTextEdit *nfomemo() const { return m_memo; }
  QMenu *notespop() const { return m_popup; }
  QAction *action(const QString &objectName) const;

  // Prepares the context menu as it is about to open (item visibility and
  // check marks).
  void notespopPopup();
  void SaveNFOClick();
  void ScreenCenterClick();
  void WordwrapClick();
  void FontClick();
  // The view takes this font (the font dialog's choice).
  void applyFont(const QFont &font);
  // Writes the text to a file in the system's line ends; false when it
  // could not be written.
  bool saveTo(const QString &path) const;
  // Closes without storing the settings (the program shuts down).
  void discard();

protected:
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void applySettings();
  // The view's colours from the owner's skin; again at every skin change.
  void applySkin();
  void storeSettings();
  void openLinkAt(const QPoint &viewportPos);

  TOptions &m_settings;
  QPlainTextEdit *m_memo = nullptr;
  QMenu *m_popup = nullptr;
  NfoLinkHighlighter *m_links = nullptr;
  bool m_discarded = false;
};
