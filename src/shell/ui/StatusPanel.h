#pragma once

#include <QLabel>

// One panel of the main status bar. It asks the bar for its configured width
// but never for less than its text needs, so panels give way when the window
// is narrow and never clip or overlap; an eliding panel (the spring panel)
// shortens its text with "…" instead. The hint is the tool tip. Clicks, double clicks and right
// clicks are passed on as signals.
class StatusPanel : public QLabel {
  Q_OBJECT
public:
  explicit StatusPanel(const QString &objectName, QWidget *parent = nullptr);

  // The width the settings ask for (0: as the text needs).
  void setPreferredWidth(int width);
  void setEliding(bool elide) { m_elide = elide; }
  // The text colour, or an invalid colour for the window's text colour.
  void setTextColour(const QColor &colour);
  // True when the text is shown whole.
  bool textFits() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

signals:
  void clicked(const QPoint &globalPos);
  void doubleClicked();
  void rightClicked(const QPoint &globalPos);

protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  void changeEvent(QEvent *event) override;

private:
  int textWidth() const;

  int m_preferredWidth = 0;
  bool m_elide = false;
  QColor m_colour;
};
