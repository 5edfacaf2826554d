// The PAR2 tab: what its popup enables, what each command hands to the
// post-processing thread, drops from the desktop, the incomplete-files
// filter, moves, and the commands acting on a real TPar2thread.
#include "postprocess/ui/Par2Tab.h"

#include "../postprocess/Par2Fixture.h"
#include "engine/ui/QueueViewDialogs.h"
#include "foundation/Crc32.h"
#include "foundation/Options.h"
#include "postprocess/PostProcessSteps.h"
#include "postprocess/TPar2.h"
#include "postprocess/TPar2Row.h"
#include "postprocess/TPar2RowModel.h"
#include "postprocess/TPar2thread.h"
#include "postprocess/ui/Par2TreeModel.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QMap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>
#include <memory>

namespace {

class AnsweringDialogs : public QueueViewDialogs {
public:
  QString ChooseFolder(QWidget *, const QString &, const QString &start) override {
    folderStart = start;
    return folder;
  }
  bool EnterText(QWidget *, const QString &, const QString &, bool, QString &text) override {
    shownText = text;
    text = answer;
    return true;
  }
  QStringList OpenFiles(QWidget *, const QString &, const QString &, const QString &) override {
    return files;
  }
  QString folder, folderStart, answer, shownText;
  QStringList files;
};

class Par2TabTest : public ::testing::Test {
protected:
  void SetUp() override {
    tab = std::make_unique<Par2Tab>(rows, options);
    tab->setPar2Queues(&queues);
    tab->setDialogs(&dialogs);
    tab->resize(900, 400);
  }
  void TearDown() override { tab.reset(); }
  // A set row with `files` file rows (status 1 incomplete, 2 complete) and
  // one volume row.
  TPar2Row *addSet(const QString &name, int status, QList<int> files = {1, 2}) {
    sets.push_back(std::make_unique<TPar2>());
    auto row = std::make_unique<TPar2Row>();
    row->Name = name;
    row->Status = status;
    row->Set = sets.back().get();
    row->Size = 3'500'000;
    TPar2Row *set = rows.AppendSetRow(std::move(row));
    for (int i = 0; i < files.size(); ++i) {
      auto file = std::make_unique<TPar2Row>();
      file->RowKind = TPar2Row::FileRow;
      file->Name = name + QStringLiteral(".part%1.rar").arg(i + 1);
      file->Status = files[i];
      file->Size = 1234567;
      rows.AppendChildRow(set, std::move(file));
    }
    auto volume = std::make_unique<TPar2Row>();
    volume->RowKind = TPar2Row::VolumeRow;
    volume->Name = name + QStringLiteral(".vol0+1.par2");
    volume->Status = 3;
    rows.AppendChildRow(set, std::move(volume));
    return set;
  }
  bool enabled(const char *name) {
    tab->PAR2_popupPopup();
    return tab->action(QString::fromLatin1(name))->isEnabled();
  }
  // The post-processing thread's context over this list and these
  // settings, with its data folder.
  TPar2thread::Context threadContext(const QString &dataFolder) {
    TPar2thread::Context ctx;
    ctx.Rows = &rows;
    ctx.DataDir = dataFolder + "/";
    ctx.Settings = [settings = &options] { return ReadPar2Settings(*settings); };
    return ctx;
  }
  QList<int> takeCommands() {
    QList<int> out;
    for (const auto &c : queues.Par2Commands.takeAll()) {
      out << c->Command;
    }
    return out;
  }

  Par2Queues queues;
  TOptions options;
  TPar2RowModel rows;
  AnsweringDialogs dialogs;
  std::vector<std::unique_ptr<TPar2>> sets;
  std::unique_ptr<Par2Tab> tab;
};

TEST_F(Par2TabTest, PopupEnablingFollowsTheSelection) {
  QAbstractItemModelTester tester(tab->viewModel(),
                                  QAbstractItemModelTester::FailureReportingMode::Warning);
  TPar2Row *a = addSet("a", 1);
  TPar2Row *b = addSet("b", 4);
  TPar2Row *c = addSet("c", 1);
  EXPECT_FALSE(enabled("PAR2_importmenuitem")); // no post-processing thread
  EXPECT_TRUE(enabled("PAR2_expandallmenuitem"));
  EXPECT_FALSE(enabled("PAR2_repairmenuitem")); // nothing selected

  tab->selectRows({a, b, c});
  EXPECT_TRUE(enabled("PAR2_repairmenuitem"));
  for (const char *name : {"PAR2_deletemenuitem", "PAR2_movemenuitem", "PAR2_unrarmenuitem",
                           "PAR2_Setunrarfolder_menuitem", "par2_setunrarpassword_menuitem"}) {
    EXPECT_TRUE(enabled(name)) << name;
  }
  EXPECT_FALSE(enabled("PAR2_stopprocessmenuitem")); // more than one row
  EXPECT_FALSE(enabled("PAR2_copyclipboard1"));
  b->Status = 2;
  EXPECT_FALSE(enabled("PAR2_repairmenuitem"));

  // File rows of one level: no set commands; repair only while all are
  // incomplete, and it then queues nothing.
  TPar2Row *f1 = a->Children[0].get();
  TPar2Row *f2 = c->Children[0].get();
  tab->selectRows({f1, f2});
  for (const char *name : {"PAR2_deletemenuitem", "PAR2_movemenuitem", "PAR2_unrarmenuitem",
                           "PAR2_Setunrarfolder_menuitem", "par2_setunrarpassword_menuitem"}) {
    EXPECT_FALSE(enabled(name)) << name;
  }
  EXPECT_TRUE(enabled("PAR2_repairmenuitem"));
  tab->PAR2_repairmenuitemClick();
  EXPECT_TRUE(takeCommands().isEmpty());

  // A selection keeps the level of its first row.
  tab->par2tree()->setCurrentIndex(tab->viewModel()->mapFromSource(rows.IndexOf(a)));
  tab->par2tree()->selectionModel()->select(tab->viewModel()->mapFromSource(rows.IndexOf(f2)),
                                            QItemSelectionModel::Select |
                                                QItemSelectionModel::Rows);
  EXPECT_EQ(tab->selectedRows(), QList<TPar2Row *>{a});

  // One repairing set: stop is offered and asks for the stop.
  c->Status = 3;
  tab->selectRows({c});
  EXPECT_TRUE(enabled("PAR2_stopprocessmenuitem"));
  QSignalSpy stop(tab.get(), &Par2Tab::stopRepairRequested);
  tab->action("PAR2_stopprocessmenuitem")->trigger();
  EXPECT_EQ(stop.count(), 1);
}

TEST_F(Par2TabTest, CommandsQueueForTheThreadOncePerRow) {
  TPar2Row *a = addSet("a", 1);
  TPar2Row *b = addSet("b", 0);
  tab->selectRows({a, b});
  tab->PAR2_repairmenuitemClick();
  EXPECT_EQ(takeCommands(), (QList<int>{TPar2Command::Repair, TPar2Command::Repair}));
  tab->PAR2_unrarmenuitemClick();
  EXPECT_EQ(takeCommands(), (QList<int>{TPar2Command::Unrar, TPar2Command::Unrar}));

  // Deleting twice quickly: the rows turn grey once and are queued once.
  tab->PAR2_deletemenuitemClick();
  tab->PAR2_deletemenuitemClick();
  EXPECT_EQ(takeCommands(), (QList<int>{TPar2Command::Delete, TPar2Command::Delete}));
  EXPECT_EQ(a->Status, ~1);
  EXPECT_EQ(b->Status, ~0);
  bool grey = false;
  // The image of the earlier state (1: 15 + 1), greyed.
  EXPECT_EQ(Par2TreeModel::par2treeGetImageIndex(*a, Par2TreeModel::ColSet, grey), 16);
  EXPECT_TRUE(grey);

  // The folder goes to every selected row and on to the thread.
  QTemporaryDir out;
  dialogs.folder = out.path();
  options.UnrarDifferentDir = out.path();
  tab->PAR2_Setunrarfolder_menuitemClick();
  EXPECT_EQ(dialogs.folderStart, out.path());
  EXPECT_EQ(a->UnrarDir, out.path() + "/");
  EXPECT_EQ(b->UnrarDir, out.path() + "/");
  const auto commands = queues.Par2Commands.takeAll();
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0]->Command, TPar2Command::SetUnrarFolder);
  EXPECT_EQ(commands[0]->Par2Set, a->Set);
  EXPECT_EQ(commands[0]->Node, a);

  // The password only with one set row; it changes the row.
  dialogs.answer = "secret";
  tab->par2_setunrarpassword_menuitemClick();
  EXPECT_TRUE(a->Password.isEmpty());
  tab->selectRows({a});
  a->Password = "old";
  tab->par2_setunrarpassword_menuitemClick();
  EXPECT_EQ(dialogs.shownText, "old");
  EXPECT_EQ(a->Password, "secret");
  a->UnrarState = 1;
  EXPECT_EQ(tab->viewModel()->par2treeGetText(*a, Par2TreeModel::ColUnrar),
            "(*) " + out.path() + "/");
}

TEST_F(Par2TabTest, DroppedAndImportedFilesBecomeJobs) {
  QTemporaryDir dir;
  const QString upper = dir.filePath("SET.PAR2");
  const QString sfv = dir.filePath("check.sfv");
  const QString rar = dir.filePath("a.rar");
  for (const QString &f : {upper, sfv, rar}) {
    ASSERT_TRUE(writeFileBytes(f, "x"));
  }
  EXPECT_EQ(tab->ImportDropped({upper, dir.path(), rar, sfv, dir.filePath("gone.par2")}), 2);
  const auto jobs = queues.Par2Jobs.takeAll();
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].FilePath, upper);
  EXPECT_FALSE(jobs[0].NoPar2Index);
  EXPECT_EQ(jobs[0].CollectionName, "temp");
  EXPECT_TRUE(jobs[1].NoPar2Index);

  dialogs.files = {sfv, dir.filePath("missing.par2")};
  tab->PAR2_importmenuitemClick();
  const auto imported = queues.Par2Jobs.takeAll();
  ASSERT_EQ(imported.size(), 1u);
  EXPECT_TRUE(imported[0].NoPar2Index);
  EXPECT_EQ(imported[0].UnrarDir, dir.path() + "/");
}

TEST_F(Par2TabTest, TextsAndTheIncompleteFilter) {
  TPar2Row *a = addSet("a", 2, {1, 2});
  options.DownloadQueueNZBSizeMode = 4;
  options.DownloadQueueNZBSizeDecimal = 1;
  const Par2TreeModel &m = *tab->viewModel();
  EXPECT_EQ(m.par2treeGetText(*a, Par2TreeModel::ColSize), "3.5 MB");
  EXPECT_EQ(m.par2treeGetText(*a->Children[0], Par2TreeModel::ColSize), "1234567");
  a->Blocks = 7;
  a->Needed = 9;
  EXPECT_EQ(m.par2treeGetText(*a, Par2TreeModel::ColBlocks), "7/9");
  a->Progress = TPar2Row::ProgressRepairSuccessful;
  EXPECT_EQ(m.par2treeGetText(*a, Par2TreeModel::ColProgress), "Repair successful");

  const QModelIndex set = m.mapFromSource(rows.IndexOf(a));
  QTreeView *tree = tab->par2tree();
  tab->PAR2_showincmenuitemClick();
  EXPECT_TRUE(options.PAR2ShowOnlyIncomplete);
  EXPECT_FALSE(tree->isRowHidden(0, set)); // incomplete
  EXPECT_TRUE(tree->isRowHidden(1, set));  // complete
  EXPECT_FALSE(tree->isRowHidden(2, set)); // volume
  // A file that becomes complete disappears at its refresh.
  a->Children[0]->Status = 2;
  rows.RowChanged(a->Children[0].get());
  EXPECT_TRUE(tree->isRowHidden(0, set));
  tab->PAR2_showincmenuitemClick();
  EXPECT_FALSE(tree->isRowHidden(0, set));
  EXPECT_FALSE(tree->isRowHidden(1, set));
}

TEST_F(Par2TabTest, MovesKeepTheSelectionAmongSiblings) {
  TPar2Row *a = addSet("a", 1);
  TPar2Row *b = addSet("b", 1);
  TPar2Row *c = addSet("c", 1);
  TPar2Row *d = addSet("d", 1);
  const auto order = [this] {
    QString s;
    for (int i = 0; i < rows.SetRowCount(); ++i) {
      s += rows.SetRowAt(i)->Name;
    }
    return s;
  };
  struct Case {
    void (Par2Tab::*move)();
    QList<TPar2Row *> selected;
    const char *after;
  };
  const Case cases[] = {
      {&Par2Tab::PAR2_movetopmenuitemClick, {b, d}, "bdac"},
      {&Par2Tab::PAR2_movebottommenuitemClick, {b, d}, "acbd"},
      {&Par2Tab::PAR2_moveupmenuitemClick, {a, c}, "acbd"}, // a is first, c follows it
      {&Par2Tab::PAR2_moveupmenuitemClick, {c, b}, "cbad"},
      {&Par2Tab::PAR2_movedownmenuitemClick, {a, b}, "cdba"},
  };
  for (const Case &k : cases) {
    tab->selectRows(k.selected);
    (tab.get()->*k.move)();
    EXPECT_EQ(order(), QString::fromLatin1(k.after));
    EXPECT_EQ(tab->selectedRows().size(), k.selected.size());
  }
}

// The tab's commands reach a real post-processing thread: a dropped PAR2
// file becomes a set row, and deleting that row removes the set.
// A set row removed (as the post-processing thread removes it) leaves its
// neighbour selected and focused: the next one, or the one before when it
// was the last; with no row left nothing is.
TEST_F(Par2TabTest, ARemovedSetRowLeavesItsNeighbourSelectedAndFocused) {
  const struct {
    int removed;
    const char *focused;                          // null: no row left to focus
  } cases[] = {{1, "c"}, {1, "a"}, {0, nullptr}}; // a b c, then a c, then a
  for (const char *name : {"a", "b", "c"}) {
    addSet(QString::fromLatin1(name), 2);
  }
  QTreeView *tree = tab->par2tree();
  tab->show();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.removed);
    // The user's row is the one removed, and another one has the focus.
    const QModelIndex other = tree->model()->index(c.removed == 0 ? 0 : c.removed - 1, 0);
    tree->selectionModel()->setCurrentIndex(other, QItemSelectionModel::NoUpdate);
    tree->selectionModel()->select(tree->model()->index(c.removed, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    rows.RemoveSetRow(rows.SetRowAt(c.removed));
    const QModelIndex current = tree->currentIndex();
    if (!c.focused) {
      EXPECT_FALSE(current.isValid());
      continue;
    }
    ASSERT_TRUE(current.isValid());
    EXPECT_EQ(current.data().toString(), QString::fromLatin1(c.focused));
    const QModelIndexList selected = tree->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first().row(), current.row());
  }
}

TEST_F(Par2TabTest, CommandsActOnThePostProcessingThread) {
  if (!par2fixture::par2Available()) {
    GTEST_SKIP() << "par2 is not installed";
  }
  QTemporaryDir dir;
  const QString folder = dir.filePath("dl");
  QDir().mkpath(folder);
  QDir().mkpath(dir.filePath("data/misc"));
  ASSERT_TRUE(writeFileBytes(folder + "/a.bin", par2fixture::randomBytes(50000, 3)));
  ASSERT_TRUE(par2fixture::par2Create(folder, "set.par2", {"a.bin"}, 4096, 2, 1));
  TPar2thread thread(threadContext(dir.filePath("data")), queues);
  thread.ReadSettings();
  tab->setPar2Thread(&thread);
  EXPECT_TRUE(enabled("PAR2_importmenuitem"));

  ASSERT_EQ(tab->ImportDropped({folder + "/set.par2"}), 1);
  while (thread.RunPass()) {
  }
  ASSERT_EQ(rows.SetRowCount(), 1);
  TPar2Row *set = rows.SetRowAt(0);
  EXPECT_EQ(set->Name, "set.par2");
  tab->selectRows({set});
  tab->PAR2_deletemenuitemClick();
  while (thread.RunPass()) {
  }
  EXPECT_EQ(rows.SetRowCount(), 0);
  EXPECT_TRUE(thread.Sets().empty());
}

// The picture of an SFV set says whether every file is good: a set with a
// bad file is drawn like an incomplete PAR2 set, not in the green of a good
// one. Both sets go through the real post-processing thread.
TEST_F(Par2TabTest, SfvSetWithABadFileLooksUnlikeAGoodOne) {
  QTemporaryDir dir;
  QDir().mkpath(dir.filePath("data/misc"));
  const QByteArray data = par2fixture::randomBytes(30000, 7);
  const quint32 crc = UpdateCRC32(0, data.constData(), data.size());
  for (const char *name : {"good", "bad"}) {
    const QString folder = dir.filePath(name);
    QDir().mkpath(folder);
    ASSERT_TRUE(writeFileBytes(folder + "/a.bin", data));
    const quint32 listed = QLatin1String(name) == QLatin1String("good") ? crc : crc ^ 1;
    ASSERT_TRUE(writeFileBytes(folder + "/" + name + ".sfv",
                               "a.bin " + QByteArray::number(listed, 16) + "\r\n"));
  }
  TPar2thread thread(threadContext(dir.filePath("data")), queues);
  thread.ReadSettings();
  tab->setPar2Thread(&thread);
  ASSERT_EQ(tab->ImportDropped({dir.filePath("good/good.sfv"), dir.filePath("bad/bad.sfv")}), 2);
  while (thread.RunPass()) {
  }
  ASSERT_EQ(rows.SetRowCount(), 2);
  const Par2TreeModel &m = *tab->viewModel();
  QMap<QString, QColor> colours;
  for (int r = 0; r < rows.SetRowCount(); ++r) {
    TPar2Row *row = rows.SetRowAt(r);
    ASSERT_TRUE(row->IsSfv);
    const QIcon icon =
        m.data(m.mapFromSource(rows.IndexOf(row)), Qt::DecorationRole).value<QIcon>();
    ASSERT_FALSE(icon.isNull());
    colours[row->Name] = icon.pixmap(16, 16).toImage().pixelColor(8, 3);
    EXPECT_EQ(row->Status, row->Name == "good.sfv" ? 1 : 0) << qPrintable(row->Name);
  }
  const QColor good = colours.value("good.sfv");
  const QColor bad = colours.value("bad.sfv");
  EXPECT_NE(good, bad);
  EXPECT_GT(good.green(), good.red());
  EXPECT_GT(bad.red(), bad.green());
}

// A password typed in the list reaches the set, which the extraction reads,
// and a later refresh of the set by a job without a password keeps it.
TEST_F(Par2TabTest, PasswordTypedInTheListReachesTheExtraction) {
  if (!par2fixture::par2Available()) {
    GTEST_SKIP() << "par2 is not installed";
  }
  struct ExtractionSteps : TNoPostProcessSteps {
    void ExtractSet(TPar2thread &, TPar2 &Set) override { passwords << Set.Password; }
    QStringList passwords;
  } steps;
  QTemporaryDir dir;
  const QString made = dir.filePath("made");
  const QString folder = dir.filePath("dl");
  QDir().mkpath(made);
  QDir().mkpath(folder);
  QDir().mkpath(dir.filePath("data/misc"));
  ASSERT_TRUE(writeFileBytes(made + "/a.bin", par2fixture::randomBytes(50000, 4)));
  ASSERT_TRUE(par2fixture::par2Create(made, "set.par2", {"a.bin"}, 4096, 2, 1));
  const QStringList volumes = QDir(made).entryList({"set.vol*.par2"}, QDir::Files);
  ASSERT_EQ(volumes.size(), 1);
  for (const QString &name : {QStringLiteral("set.par2"), QStringLiteral("a.bin")}) {
    ASSERT_TRUE(QFile::copy(made + "/" + name, folder + "/" + name));
  }
  TPar2thread::Context ctx = threadContext(dir.filePath("data"));
  ctx.Steps = &steps;
  TPar2thread thread(ctx, queues);
  thread.ReadSettings();
  tab->setPar2Thread(&thread);
  auto work = [&] {
    while (thread.RunPass()) {
    }
  };
  ASSERT_EQ(tab->ImportDropped({folder + "/set.par2"}), 1);
  work();
  ASSERT_EQ(rows.SetRowCount(), 1);
  TPar2Row *row = rows.SetRowAt(0);
  tab->selectRows({row});
  dialogs.answer = "secret";
  tab->par2_setunrarpassword_menuitemClick();
  work();

  ASSERT_TRUE(QFile::copy(made + "/" + volumes[0], folder + "/" + volumes[0]));
  ASSERT_EQ(tab->ImportDropped({folder + "/" + volumes[0]}), 1);
  work();
  ASSERT_EQ(row->Children.size(), size_t(2)); // the volume came in
  EXPECT_EQ(row->Password, "secret");

  tab->selectRows({row});
  tab->PAR2_unrarmenuitemClick();
  work();
  EXPECT_EQ(steps.passwords, QStringList{"secret"});
}

} // namespace
