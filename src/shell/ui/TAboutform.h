#pragma once

#include <QDialog>

class QLabel;

// The About window: the program's picture, version, build date, the IRC
// channel and the home page link (opened in the browser by a click).
class TAboutform : public QDialog {
  Q_OBJECT
public:
  explicit TAboutform(QWidget *owner = nullptr);

  // The address the link label holds.
  static QString HomePage();
  QLabel *urlLabel() const { return m_url; }
  void url_labelClick();

private:
  QLabel *m_url = nullptr;
};
