/*
 * Converts the category list to and from a small XML text and fills the global list from its file.
 * On loading, the parser collects each block as strings in a WorkingCategory, which starts with
 * the defaults from the settings, and turns it into a TCategory at the block's end tag.
 * LoadCategories then logs invalid expressions and hands the list to the menu hook. Saving builds
 * the whole text in memory before SaveFile replaces the file.
 */
#include "foundation/Categories.h"

#include "foundation/AppPaths.h"
#include "foundation/AtomicFileWriter.h"
#include "foundation/Log.h"
#include "foundation/TextUtils.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

QList<TCategory> Categories;

namespace {

// Blanks, tabs and line ends trimmed, runs of them made one blank.
QString normalizedContent(const QString &text) {
  // Inner runs shrink too, so a value stored as "a", two blanks and "b" is read back as "a b".
  static const QRegularExpression runs(QStringLiteral("[ \\t\\r\\n]+"));
  QString s = text;
  s.replace(runs, QStringLiteral(" "));
  // After the replacement at most one blank is left at each end, so removing a single character
  // trims it.
  if (s.startsWith(QLatin1Char(' '))) {
    s.remove(0, 1);
  }
  if (s.endsWith(QLatin1Char(' '))) {
    s.chop(1);
  }
  return s;
}

// XML 1.0 cannot hold most control characters; line breaks and tabs would be
// read back as blanks anyway.
QString storableValue(const QString &value) {
  QString s;
  s.reserve(value.size());
  for (QChar c : value) {
    s.append(c.unicode() < 32 ? QChar(u' ') : c);
  }
  return XmlEscape(s);
}

// One block while it is being read. The flags are kept as text as well, so that the parser can
// fill any field through one QString pointer; category() converts them at the end.
struct WorkingCategory {
  QString name, downloaddir, unrardir, keywords;
  QString unrar, downloadnzbname, unrarnzbname, downloadgroupname, unrargroupname;

  // Flags become "1" or "0", so defaults and file values pass the same test in category().
  // Keywords have no default and start empty.
  explicit WorkingCategory(const TNamingSettings &s)
      : name(QStringLiteral("Default")), downloaddir(s.DownloadDir), unrardir(s.UnrarDifferentDir),
        unrar(flag(s.AutoUnrar)), downloadnzbname(flag(s.BasedOnNZBName)),
        unrarnzbname(flag(s.CreateDirNZBName)), downloadgroupname(flag(s.BasedOnGroupName)),
        unrargroupname(flag(s.CreateDirGroupName)) {}

  static QString flag(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }

  // Gives the member an element fills, matched case-sensitively. Other elements, "categories"
  // among them, give nullptr and their text is dropped by the parser.
  QString *field(QStringView element) {
    if (element == u"name")
      return &name;
    if (element == u"downloaddir")
      return &downloaddir;
    if (element == u"unrardir")
      return &unrardir;
    if (element == u"keywords")
      return &keywords;
    if (element == u"unrar")
      return &unrar;
    if (element == u"downloadnzbname")
      return &downloadnzbname;
    if (element == u"unrarnzbname")
      return &unrarnzbname;
    if (element == u"downloadgroupname")
      return &downloadgroupname;
    if (element == u"unrargroupname")
      return &unrargroupname;
    return nullptr;
  }

  TCategory category() const {
    // Just "1" switches a flag on; "true" or "yes" in a hand-edited file reads as off.
    const auto isOn = [](const QString &v) { return v.trimmed() == QLatin1String("1"); };
    TCategory c;
    c.Name = name.trimmed();
    c.DownloadDir = downloaddir.trimmed();
    c.UnrarDir = unrardir.trimmed();
    c.Keywords = keywords.trimmed();
    c.Unrar = isOn(unrar);
    c.DownloadNZBName = isOn(downloadnzbname);
    c.UnrarNZBName = isOn(unrarnzbname);
    c.DownloadGroupName = isOn(downloadgroupname);
    c.UnrarGroupName = isOn(unrargroupname);
    return c;
  }
};

} // namespace

QString categoriesFilePath() {
  return DataDir + QStringLiteral("misc/categories.zdk");
}

QByteArray categoriesToXml(const QList<TCategory> &categories) {
  QString text = QStringLiteral("<categories>\r\n");
  const auto value = [&text](const char *element, const QString &v) {
    // Both values go in with one arg() call, so a "%1" inside a folder name is not taken for a
    // placeholder.
    text += QStringLiteral("\t\t<%1> %2 </%1>\r\n").arg(QLatin1String(element), v);
  };
  const auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
  for (const TCategory &c : categories) {
    text += QStringLiteral("\t<category>\r\n");
    value("name", storableValue(c.Name));
    value("downloaddir", storableValue(c.DownloadDir));
    value("downloadnzbname", flag(c.DownloadNZBName));
    value("downloadgroupname", flag(c.DownloadGroupName));
    value("unrar", flag(c.Unrar));
    value("unrardir", storableValue(c.UnrarDir));
    value("unrarnzbname", flag(c.UnrarNZBName));
    value("unrargroupname", flag(c.UnrarGroupName));
    value("keywords", storableValue(c.Keywords));
    text += QStringLiteral("\t</category>\r\n");
  }
  text += QStringLiteral("</categories>\r\n");
  return text.toUtf8();
}

TCategoriesLoadResult categoriesFromXml(const QByteArray &xml, const TNamingSettings &settings,
                                        QList<TCategory> &categories) {
  TCategoriesLoadResult result;
  categories.clear();
  QXmlStreamReader reader(xml);
  WorkingCategory working(settings);
  QString content;
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
    case QXmlStreamReader::StartElement:
      content.clear();
      if (reader.name() == u"category") {
        // Fresh defaults for each block, or a field missing here would keep the value of the block
        // before.
        working = WorkingCategory(settings);
      }
      break;
    case QXmlStreamReader::Characters:
      // The reader may deliver one text in several pieces, so they are joined until the end tag.
      content += reader.text();
      break;
    case QXmlStreamReader::EndElement:
      if (reader.name() == u"category") {
        // Only the end tag adds a category, so a block cut off by damage is left out entirely.
        categories.append(working.category());
      } else if (QString *field = working.field(reader.name())) {
        const QString text = normalizedContent(content);
        // Blank content keeps the default: an unrardir element with nothing but blanks leaves
        // UnrarDifferentDir from the settings in place.
        if (!text.isEmpty()) {
          *field = text;
        }
      }
      content.clear();
      break;
    default:
      break;
    }
  }
  // An empty or blank text also ends in a premature-end error, but counts as a complete list
  // without categories, not as damage.
  if (reader.hasError() && !(xml.trimmed().isEmpty() &&
                             reader.error() == QXmlStreamReader::PrematureEndOfDocumentError)) {
    result.Complete = false;
    result.Problem =
        QStringLiteral("line %1: %2").arg(reader.lineNumber()).arg(reader.errorString());
  }
  // Also reached when the damage comes before the first block is closed.
  if (categories.isEmpty()) {
    categories.append(WorkingCategory(settings).category());
  }
  return result;
}

void LoadCategories(const TNamingSettings &settings, const TCategoryMenuHook &menuHook,
                    const QString &fileName) {
  // Cleared first, so a missing or unreadable file leaves an empty list; the hook is called even
  // then.
  Categories.clear();
  QFile file(fileName);
  if (file.exists()) {
    if (!file.open(QIODevice::ReadOnly)) {
      transmitmsg(false,
                  QStringLiteral("Categories file %1 could not be read: %2")
                      .arg(fileName, file.errorString()),
                  2);
    } else {
      const TCategoriesLoadResult result = categoriesFromXml(file.readAll(), settings, Categories);
      if (!result.Complete) {
        transmitmsg(false,
                    QStringLiteral("Categories file %1 is damaged (%2); %3 categories kept.")
                        .arg(fileName, result.Problem)
                        .arg(Categories.size()),
                    2);
      }
    }
  }
  // Only logs. An invalid category stays in the list, so the indexes seen by the menu hook still
  // follow the file order.
  for (const TCategory &category : std::as_const(Categories)) {
    if (!IsValidCategoryKeywords(category.Keywords)) {
      transmitmsg(false,
                  QStringLiteral("Category \"%1\" is disabled: its expression %2 is invalid.")
                      .arg(category.Name, category.Keywords),
                  2);
    }
  }
  if (menuHook) {
    menuHook(Categories);
  }
}

bool saveCategoriesTo(const QList<TCategory> &categories, const QString &fileName, QString *error) {
  return SaveFile(fileName, categoriesToXml(categories), error);
}

bool SaveCategories(QString *error, const QString &fileName) {
  return saveCategoriesTo(Categories, fileName, error);
}

bool IsValidCategoryKeywords(const QString &Keywords) {
  const QString keywords = Keywords.trimmed();
  if (!keywords.startsWith(QLatin1Char('@'))) {
    return true;
  }
  // The "@" itself is not part of the expression: "@(abc" fails for its open bracket, while "@"
  // alone is an empty, valid expression.
  return QRegularExpression(keywords.mid(1)).isValid();
}
