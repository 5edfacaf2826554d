/*
 * Cuts the NFO text out of a downloaded page and stores it as a CP437 file in the given folder.
 * storeSearchNfo takes the name from the page's title or the fallback, shortens it to fit the path
 * limit, converts the text and only then touches the disk. The outcome carries the caption, the
 * bytes and either a path or an error.
 */
#include "search/SearchNfoRoad.h"

#include "foundation/FileNames.h"
#include "foundation/LangConsts.h"
#include "foundation/TextUtils.h"
#include "search/HtmlEntities.h"

#include <QDir>
#include <QFile>

namespace {

QString between(const QString &text, const SearchNfoMarkers &markers) {
  qsizetype from = text.indexOf(markers.TextStart, 0, Qt::CaseInsensitive);
  // A missing start marker means the text begins at 0, a missing end marker that it runs to the
  // end. The skips are held within the text: a 5-character marker at 10 with a skip of 2 starts at
  // 17, and an end at 30 with a skip of 3 stops at 27.
  from = from < 0 ? 0 : qMin(text.size(), from + markers.TextStart.size() + markers.SkipAfterStart);
  qsizetype to = text.indexOf(markers.TextEnd, from, Qt::CaseInsensitive);
  if (to >= 0) {
    to = qMax(from, to - markers.SkipBeforeEnd);
  }
  return text.mid(from, to < 0 ? -1 : to - from);
}

QString fileNameOf(const QString &page, const QString &fallbackBase,
                   const SearchNfoMarkers &markers) {
  if (!markers.TitleStart.isEmpty()) {
    const qsizetype start = page.indexOf(markers.TitleStart, 0, Qt::CaseInsensitive);
    const qsizetype from = start < 0 ? -1 : start + markers.TitleStart.size();
    const qsizetype to = from < 0 ? -1 : page.indexOf(markers.TitleEnd, from, Qt::CaseInsensitive);
    if (to >= 0 && to - from < 255) {
      const QByteArray title = Utf8ToCp437(page.mid(from, to - from).toUtf8(), QByteArray());
      const QString name = SafeFileName(QString::fromLatin1(title).trimmed());
      // The caller cuts four characters off for the ending, so a name has to be longer to leave a
      // base.
      if (name.size() > 4) {
        return name;
      }
    }
  }
  return fallbackBase + QStringLiteral(".nfo");
}

} // namespace

SearchNfoOutcome storeSearchNfo(const QByteArray &page, const QString &fallbackBase,
                                const SearchNfoMarkers &markers, const QString &nfoDir) {
  SearchNfoOutcome out;
  const QString text = decodeUtf8OrLatin1(page);
  const QString folder = QDir::cleanPath(nfoDir);
  QString base = fileNameOf(text, fallbackBase, markers);
  base.chop(4);
  const auto pathOf = [&folder](const QString &b) {
    return folder + QLatin1Char('/') + b + QStringLiteral(".nfo");
  };
  while (pathOf(base).size() > MaxSearchNfoPathChars && !base.isEmpty()) {
    base.chop(1);
  }
  out.Caption = base + QStringLiteral(".nfo");
  // Links go before entities are decoded, so that text which only decodes into a link is kept.
  QString body = StripHtmlLinks(between(text, markers));
  if (markers.DecodeEntities) {
    body = DecodeHtmlEntities(body);
  }
  const QByteArray bytes = Utf8ToCp437(body.toUtf8(), markers.Replacement);
  // Set before the disk work, so the text is there for the caller even when saving fails.
  out.Bytes = bytes;
  const QString path = pathOf(base);
  if (!QDir().mkpath(folder) || !RenameIfExists(path)) {
    out.Error = LangText(LangConst::rss_nzb_folder_unwritable).arg(folder);
    return out;
  }
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size() ||
      !file.flush()) {
    out.Error = LangText(LangConst::rss_nzb_not_saved).arg(path, file.errorString());
    file.remove();
    return out;
  }
  out.Path = path;
  return out;
}
