#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

// One listed item of a feed.
struct TRSSItemData {
  enum RowStates : quint8 { Plain = 0, Denied = 1, Accepted = 2, HandQueued = 3 };

  QString Name;
  QString Description; // plain text
  QDateTime Date;      // when the item was first seen
  QString Link;        // where its NZB is fetched
  QString Cookie;      // the Cookie header of the request that listed it
  quint8 RowState = Plain;
  qint64 Id = -1; // items.Id; -1 while not stored
};
