/*
 * Takes category lists through XML and back, in memory with categoriesToXml and categoriesFromXml
 * and on disk with saveCategoriesTo, LoadCategories and SaveCategories. The disk tests work on the
 * global Categories list and one reads the global LogQueue, so they clear these where leftovers
 * would blur the result. The other tests feed hand-written XML to load and look at trimming,
 * defaults, damage and keyword expressions.
 */
#include "foundation/Categories.h"

#include "foundation/Log.h"
#include "foundation/NamingStep.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The flags differ from one another on purpose: a category without its own values must show true
// for DownloadNZBName and UnrarGroupName but false for UnrarNZBName, so a mixed-up source setting
// is noticed.
TNamingSettings defaults() {
  TNamingSettings s;
  s.DownloadDir = "/home/u/Downloads";
  s.UnrarDifferentDir = "/home/u/Extracted";
  s.AutoUnrar = true;
  s.BasedOnNZBName = true;
  s.CreateDirNZBName = false;
  s.BasedOnGroupName = false;
  s.CreateDirGroupName = true;
  return s;
}

// DownloadGroupName and UnrarNZBName are left at their initial values, which the layout test
// expects to be written as 0.
TCategory category(const QString &name, const QString &keywords) {
  TCategory c;
  c.Name = name;
  c.DownloadDir = "/dl/" + name;
  c.UnrarDir = "/x/" + name;
  c.Keywords = keywords;
  c.Unrar = true;
  c.DownloadNZBName = true;
  c.UnrarGroupName = true;
  return c;
}

// Parses into a fresh list with the settings from defaults(); the result is copied out only for
// callers that pass a pointer.
QList<TCategory> load(const QByteArray &xml, TCategoriesLoadResult *result = nullptr) {
  QList<TCategory> list;
  const TCategoriesLoadResult r = categoriesFromXml(xml, defaults(), list);
  if (result) {
    *result = r;
  }
  return list;
}

} // namespace

TEST(Categories, WrittenInTheExactLayout) {
  const QByteArray xml = categoriesToXml({category("TV", "s01 s02")});
  EXPECT_EQ(xml, QByteArray("<categories>\r\n"
                            "\t<category>\r\n"
                            "\t\t<name> TV </name>\r\n"
                            "\t\t<downloaddir> /dl/TV </downloaddir>\r\n"
                            "\t\t<downloadnzbname> 1 </downloadnzbname>\r\n"
                            "\t\t<downloadgroupname> 0 </downloadgroupname>\r\n"
                            "\t\t<unrar> 1 </unrar>\r\n"
                            "\t\t<unrardir> /x/TV </unrardir>\r\n"
                            "\t\t<unrarnzbname> 0 </unrarnzbname>\r\n"
                            "\t\t<unrargroupname> 1 </unrargroupname>\r\n"
                            "\t\t<keywords> s01 s02 </keywords>\r\n"
                            "\t</category>\r\n"
                            "</categories>\r\n"));
}

TEST(Categories, RoundTripKeepsSpecialCharactersAndUmlauts) {
  // These names and keywords hold the characters XML reserves, both kinds of quotes and letters
  // outside ASCII, so escaping and encoding must each undo themselves exactly.
  QList<TCategory> list = {
      category("A & B <\"q\"> 'x'", "@(720p|1080p)&<>"),
      category(QString::fromUtf8("Dokumentation \u00e4\u00f6\u00fc\u00df"), "doku docu")};
  list[1].DownloadDir = QString::fromUtf8("/dl/M\u00fcll & Co");
  QTemporaryDir dir;
  const QString path = dir.filePath("categories.zdk");
  QString error;
  ASSERT_TRUE(saveCategoriesTo(list, path, &error)) << error.toStdString();
  EXPECT_FALSE(QFile::exists(path + ".tmp"));
  // Emptied first, so that the comparison below can only succeed with what LoadCategories read
  // from the file.
  Categories.clear();
  int hookCalls = 0;
  LoadCategories(
      defaults(),
      [&](const QList<TCategory> &loaded) {
        ++hookCalls;
        EXPECT_EQ(loaded.size(), 2);
      },
      path);
  EXPECT_EQ(hookCalls, 1);
  EXPECT_EQ(Categories, list);
  // Saves the global list over the same file. The bytes must equal those of the original list, so
  // a load followed by a save changes nothing.
  ASSERT_TRUE(SaveCategories(&error, path));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), categoriesToXml(list));
}

TEST(Categories, ValuesAreTrimmedAndMissingOnesTakeTheDefaults) {
  // Runs of blanks, tabs and line ends inside a value shrink to one space, so "two  \t blanks"
  // becomes "two blanks". An element holding only blanks counts as missing, and the unknown
  // element is skipped.
  const QList<TCategory> list = load("<categories>\n<category>\n"
                                     "<name>   two  \t blanks  </name>\n"
                                     "<downloaddir>  </downloaddir>\n"
                                     "<unrar> yes </unrar>\n"
                                     "<keywords>a\r\n b</keywords>\n"
                                     "<other>ignored</other>\n"
                                     "</category>\n<category></category></categories>");
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[0].Name, "two blanks");
  EXPECT_EQ(list[0].DownloadDir, "/home/u/Downloads");
  EXPECT_EQ(list[0].UnrarDir, "/home/u/Extracted");
  EXPECT_FALSE(list[0].Unrar); // a flag other than "1" reads as false
  EXPECT_EQ(list[0].Keywords, "a b");
  EXPECT_TRUE(list[0].DownloadNZBName);
  EXPECT_FALSE(list[0].UnrarNZBName);
  EXPECT_TRUE(list[0].UnrarGroupName);
  EXPECT_EQ(list[1].Name, "Default");
  EXPECT_TRUE(list[1].Unrar);
  EXPECT_EQ(list[1].Keywords, "");

  // Numeric and named entities are both decoded: &#228; is the letter a with two dots.
  const QList<TCategory> entities = load("<categories><category><name>&#228;&lt;&amp;&gt;&quot;"
                                         "</name></category></categories>");
  ASSERT_EQ(entities.size(), 1);
  EXPECT_EQ(entities[0].Name, QString::fromUtf8("\u00e4<&>\""));
}

TEST(Categories, EmptyFileGivesTheOneDefaultCategory) {
  // No bytes at all, a bare line end and an empty root element all count as complete input, not as
  // damage.
  for (const QByteArray &xml :
       {QByteArray(), QByteArray("\r\n"), QByteArray("<categories>\r\n</categories>\r\n")}) {
    TCategoriesLoadResult result;
    const QList<TCategory> list = load(xml, &result);
    EXPECT_TRUE(result.Complete) << xml.constData();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].Name, "Default");
    EXPECT_EQ(list[0].DownloadDir, "/home/u/Downloads");
    EXPECT_TRUE(list[0].Keywords.isEmpty());
  }
  QTemporaryDir dir;
  // A missing file differs from an empty one: the global list ends up empty, without the default
  // category. The empty braces show that a load also works without a hook.
  LoadCategories(defaults(), {}, dir.filePath("missing.zdk"));
  EXPECT_TRUE(Categories.isEmpty());
}

TEST(Categories, DamagedFileKeepsWhatWasRead) {
  TCategoriesLoadResult result;
  // The input breaks off inside the second name. The first category was closed and is kept, while
  // the half-read one is dropped instead of being filled up with defaults.
  const QList<TCategory> list =
      load("<categories><category><name>One</name></category><category><name>Tw", &result);
  EXPECT_FALSE(result.Complete);
  EXPECT_FALSE(result.Problem.isEmpty());
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list[0].Name, "One");
}

TEST(Categories, KeywordsValidation) {
  EXPECT_TRUE(IsValidCategoryKeywords("words and more"));
  EXPECT_TRUE(IsValidCategoryKeywords("@720p|1080p"));
  // Without a leading @ the text is plain words, so the open parenthesis does no harm. The next
  // case shows that a blank before the @ does not turn an expression into words.
  EXPECT_TRUE(IsValidCategoryKeywords("(not an expression"));
  EXPECT_FALSE(IsValidCategoryKeywords(" @(unclosed"));
}

TEST(Categories, LoadLogsDamageAndEachInvalidExpression) {
  QTemporaryDir dir;
  const QString path = dir.filePath("categories.zdk");
  ASSERT_TRUE(saveCategoriesTo({category("Broken", "@(720p"), category("Fine", "@720p")}, path));
  // Entries from earlier tests are thrown away, so the counts below cover this load alone.
  LogQueue.clear();
  LoadCategories(defaults(), {}, path);
  ASSERT_EQ(Categories.size(), 2);
  // Both categories mention 720p, but the one at index 0 has an unclosed expression and cannot
  // match, so the search gives index 1.
  EXPECT_EQ(FindCategoryForName("Film.720p"), 1);
  auto entries = LogQueue.takeAll();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0]->Text.contains("\"Broken\" is disabled"))
      << entries[0]->Text.toStdString();

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // The text stops within a tag of the second category. The only entry expected is the one about
  // the damage, since the category that was kept has no invalid expression.
  file.write("<categories><category><name>Kept</name></category><category><na");
  file.close();
  LoadCategories(defaults(), {}, path);
  ASSERT_EQ(Categories.size(), 1);
  EXPECT_EQ(Categories[0].Name, "Kept");
  entries = LogQueue.takeAll();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]->Level, 2);
  EXPECT_TRUE(entries[0]->Text.contains("is damaged")) << entries[0]->Text.toStdString();
  // The list is global and would otherwise be carried into later tests of the same process.
  Categories.clear();
}
