// The rows of the categories dialog: editing, refused expressions, moves.
#include "setup/CategoryRowsModel.h"

#include <gtest/gtest.h>

namespace {

TCategory named(const QString &name) {
  TCategory c;
  c.Name = name;
  return c;
}

// Tests address these rows by index, so the order counts: 0 is Movies, 1 is Music, 2 is Books.
QList<TCategory> three() {
  return {named("Movies"), named("Music"), named("Books")};
}

QStringList names(const CategoryRowsModel &model) {
  QStringList n;
  for (const TCategory &c : model.categories()) {
    n << c.Name;
  }
  return n;
}

} // namespace

TEST(CategoryRowsModel, KeywordsAreTrimmedAndABadExpressionIsRefused) {
  CategoryRowsModel model(three());
  int refused = 0;
  QObject::connect(&model, &CategoryRowsModel::keywordsRefused, [&refused] { ++refused; });
  const QModelIndex keywords = model.index(0, CategoryRowsModel::KeywordsColumn);
  struct Case {
    const char *typed;
    bool taken;
    const char *stored;
  } cases[] = {
      {"  foo  bar  ", true, "foo  bar"}, {"@[abc", false, "foo  bar"}, {"@^x.*$", true, "@^x.*$"}};
  // The cases share one row and run in order. The refused "@[abc" must leave what the first case
  // stored, "foo  bar", where only the outer blanks were cut.
  for (const Case &c : cases) {
    EXPECT_EQ(model.setData(keywords, QString(c.typed), Qt::EditRole), c.taken) << c.typed;
    EXPECT_EQ(model.categories()[0].Keywords, c.stored) << c.typed;
  }
  // Of the three edits only "@[abc" may emit the signal; the valid "@^x.*$" must not.
  EXPECT_EQ(refused, 1);

  EXPECT_TRUE(
      model.setData(model.index(1, CategoryRowsModel::NameColumn), " Audio ", Qt::EditRole));
  EXPECT_EQ(model.categories()[1].Name, "Audio");
  EXPECT_TRUE(model.setData(model.index(2, CategoryRowsModel::UnrarColumn), Qt::Checked,
                            Qt::CheckStateRole));
  EXPECT_TRUE(model.categories()[2].Unrar);
  // Unrar is changed through the check state, so the cell must not offer a text editor.
  EXPECT_FALSE(model.flags(model.index(0, CategoryRowsModel::UnrarColumn)) & Qt::ItemIsEditable);
}

TEST(CategoryRowsModel, MovesKeepTheEndsAndSelectedNeighbours) {
  struct Case {
    QList<int> selected;
    bool up;
    QStringList order;
    QList<int> after;
  } cases[] = {
      {{0}, true, {"Movies", "Music", "Books"}, {0}},
      {{2}, false, {"Movies", "Music", "Books"}, {2}},
      {{1, 2}, true, {"Music", "Books", "Movies"}, {0, 1}},
      {{0, 1}, false, {"Books", "Movies", "Music"}, {1, 2}},
      {{0, 2}, true, {"Movies", "Books", "Music"}, {0, 1}},
  };
  // Each case gets a fresh model, since a move reorders the rows. Moving {0, 2} up shows the end
  // rule: row 0 is already at the top and stays, while row 2 passes Music and lands at 1, so the
  // selection becomes {0, 1}.
  for (const Case &c : cases) {
    CategoryRowsModel model(three());
    const QList<int> after = c.up ? model.moveUp(c.selected) : model.moveDown(c.selected);
    EXPECT_EQ(names(model), c.order);
    EXPECT_EQ(after, c.after);
  }
}

TEST(CategoryRowsModel, AddAndDeleteRows) {
  CategoryRowsModel model(three());
  model.deleteCategory(0);
  model.deleteCategory(7); // nothing there
  model.appendCategory(named("Default"));
  EXPECT_EQ(names(model), (QStringList{"Music", "Books", "Default"}));
}
