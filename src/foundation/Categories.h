#pragma once

#include "foundation/NamingSettings.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// One category: folders and flags for collections whose names match its
// keywords (blank-separated words, or "@" and a regular expression).
struct TCategory {
  QString Name;
  QString DownloadDir;
  QString UnrarDir;
  QString Keywords;
  bool Unrar = false;
  bool DownloadNZBName = false;
  bool UnrarNZBName = false;
  bool DownloadGroupName = false;
  bool UnrarGroupName = false;

  bool operator==(const TCategory &) const = default;
};

// The program's categories in file order (main thread only).
extern QList<TCategory> Categories;

// Called after a load with the new list, so that the window can rebuild its
// "Set category" menu (one item per category, tagged with its index).
using TCategoryMenuHook = std::function<void(const QList<TCategory> &)>;

// The path of categories.zdk in the data folder's "misc" folder.
QString categoriesFilePath();

// The file's text for `categories`: "<categories>" with one block per
// category, CR LF line ends, values escaped and surrounded by one blank.
QByteArray categoriesToXml(const QList<TCategory> &categories);

struct TCategoriesLoadResult {
  bool Complete = true; // false when the text was damaged
  QString Problem;
};

// Reads the file's text into `categories` (replaced). Fields a block lacks
// (or leaves empty) take the defaults from `settings`; a block without a name
// is "Default". A text without any category gives the one "Default" category.
// A damaged text keeps the categories read before the damage.
TCategoriesLoadResult categoriesFromXml(const QByteArray &xml, const TNamingSettings &settings,
                                        QList<TCategory> &categories);

// Rebuilds Categories from the file (a missing file gives none), logs a
// damaged file and each category whose expression does not compile (that
// category never matches), then calls `menuHook`.
void LoadCategories(const TNamingSettings &settings, const TCategoryMenuHook &menuHook = {},
                    const QString &fileName = categoriesFilePath());

// Writes Categories through a temporary file renamed over the old one.
bool SaveCategories(QString *error = nullptr, const QString &fileName = categoriesFilePath());
bool saveCategoriesTo(const QList<TCategory> &categories, const QString &fileName,
                      QString *error = nullptr);

// True unless Keywords is "@" and an expression that does not compile (the
// categories dialog refuses those).
bool IsValidCategoryKeywords(const QString &Keywords);
