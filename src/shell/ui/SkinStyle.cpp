#include "shell/ui/SkinStyle.h"

#include "shell/ui/ShellSkins.h"

#include <QApplication>
#include <QStyleOption>

#include <optional>

namespace {

// The palette before the first skin: the desktop's.
std::optional<QPalette> &desktopPalette() {
  static std::optional<QPalette> palette;
  return palette;
}

} // namespace

void SkinStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                              QPainter *painter, const QWidget *widget) const {
  const bool box = element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton ||
                   element == PE_IndicatorItemViewItemCheck;
  if (!box || !IsDarkPalette(option->palette)) {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    return;
  }
  // The frame is drawn a shade darker than the window colour: a light
  // window colour makes it a light frame on the dark field. The style reads
  // the option as the kind it is, so the copy keeps its kind.
  const QColor frame = option->palette.color(QPalette::Text);
  if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
    QStyleOptionButton framed(*button);
    framed.palette.setColor(QPalette::Window, frame);
    QProxyStyle::drawPrimitive(element, &framed, painter, widget);
  } else if (const auto *item = qstyleoption_cast<const QStyleOptionViewItem *>(option)) {
    QStyleOptionViewItem framed(*item);
    framed.palette.setColor(QPalette::Window, frame);
    QProxyStyle::drawPrimitive(element, &framed, painter, widget);
  } else {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
}

QIcon SkinStyle::standardIcon(StandardPixmap icon, const QStyleOption *option,
                              const QWidget *widget) const {
  const QIcon desktops = QProxyStyle::standardIcon(icon, option, widget);
  const bool message = icon == SP_MessageBoxWarning || icon == SP_MessageBoxInformation ||
                       icon == SP_MessageBoxCritical || icon == SP_MessageBoxQuestion;
  if (!message) {
    return desktops; // the other icons' owners give them the skin's variant themselves
  }
  return SkinIconVariant(desktops, option   ? option->palette
                                   : widget ? widget->palette()
                                            : QApplication::palette());
}

void ApplySkinToApplication(const QPalette &skin) {
  if (!desktopPalette()) {
    desktopPalette() = QApplication::palette();
  }
  if (!dynamic_cast<SkinStyle *>(QApplication::style())) {
    QApplication::setStyle(new SkinStyle);
  }
  QApplication::setPalette(skin);
}

void RestoreApplicationPalette() {
  if (desktopPalette()) {
    QApplication::setPalette(*desktopPalette());
  }
}
