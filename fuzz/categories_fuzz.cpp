// The categories file as the program loads it at start: what loads saves,
// and the saved file loads to the same categories and saves to the same
// bytes.
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "foundation/Categories.h"

namespace {

QByteArray saveAndRead(const QList<TCategory> &categories, const QString &path) {
  fuzz::check(saveCategoriesTo(categories, path), "the categories cannot be saved");
  return fuzz::readFile(path);
}

} // namespace

ZENDRIK_FUZZ_TARGET(categories) {
  const QString folder = fuzz::freshFolder(QStringLiteral("categories"));
  const QString path = folder + QStringLiteral("/categories.zdk");
  fuzz::writeFile(path, fuzz::bytes(data, size));
  TNamingSettings naming;
  naming.DownloadDir = QStringLiteral("/downloads");
  LoadCategories(naming, {}, path);
  const QList<TCategory> first = Categories;

  const QByteArray once = saveAndRead(first, path);
  LoadCategories(naming, {}, path);
  fuzz::check(Categories == first, "categories we saved load differently");
  fuzz::check(saveAndRead(Categories, path) == once, "categories we saved read differently");
  return 0;
}
