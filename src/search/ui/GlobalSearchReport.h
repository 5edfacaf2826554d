#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class WebSearchTab;

// Follows the searches the global search started: once each of their tabs
// has ended its first request, the failures of those that failed are told
// in one text, so a search that fails offline is not left to the log.
class GlobalSearchReport : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  // The tabs the global search started now, each with the caption it shows.
  void follow(const QList<QPair<QString, WebSearchTab *>> &started);

signals:
  // The tabs that failed, each with what it shows of its failure.
  void failed(const QString &text);

private:
  void ended(WebSearchTab *tab);

  struct Followed {
    QString Caption;
    QPointer<WebSearchTab> Tab;
    bool Ended = false;
    QString Failure;
  };
  QList<Followed> m_followed;
};
