// The state images the lists draw in code (the queue's collection and file
// states and its unpack mark, the PAR2 list's set and extraction states), as
// the main window paints them on each skin: every image stands out from the
// list's background, on the dark skin too.
#include "../engine/QueueTestSupport.h"
#include "PlainMainForm.h"
#include "engine/ui/DownTree.h"
#include "engine/ui/DownloadQueueView.h"
#include "postprocess/TPar2.h"
#include "postprocess/TPar2Row.h"
#include "postprocess/TPar2RowModel.h"
#include "postprocess/ui/Par2Tab.h"
#include "postprocess/ui/Par2TreeModel.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QTabWidget>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

struct Ink {
  int pixels = 0;      // those unlike the background
  int contrasting = 0; // of those, the ones far from its lightness
};

// The image at the left of a cell as the list painted it, against the
// colour most of that area has (the row's background).
Ink inkAt(const QImage &picture, const QRect &cell) {
  const QRect area = QRect(cell.left(), cell.top(), qMin(22, cell.width()), cell.height())
                         .intersected(picture.rect());
  QHash<QRgb, int> counts;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      ++counts[picture.pixel(x, y)];
    }
  }
  QRgb background = 0;
  int most = 0;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    if (it.value() > most) {
      most = it.value();
      background = it.key();
    }
  }
  const QColor back = QColor::fromRgb(background);
  Ink ink;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = picture.pixelColor(x, y);
      const int distance = qAbs(c.red() - back.red()) + qAbs(c.green() - back.green()) +
                           qAbs(c.blue() - back.blue());
      if (distance < 60) {
        continue;
      }
      ++ink.pixels;
      ink.contrasting += qAbs(c.lightness() - back.lightness()) > 70 ? 1 : 0;
    }
  }
  return ink;
}

struct Cell {
  QString what;
  QModelIndex index;
};

// Every image cell of the view, as the view paints it now.
void expectImagesStandOut(QTreeView *view, const QList<Cell> &cells, const QString &skin) {
  view->clearSelection();
  view->setCurrentIndex({});
  view->expandAll();
  QCoreApplication::processEvents();
  const QImage picture = view->viewport()->grab().toImage();
  for (const Cell &cell : cells) {
    const QRect rect = view->visualRect(cell.index);
    ASSERT_TRUE(rect.isValid()) << qPrintable(cell.what);
    const Ink ink = inkAt(picture, rect);
    EXPECT_GT(ink.pixels, 20) << qPrintable(skin) << " " << qPrintable(cell.what);
    EXPECT_GT(double(ink.contrasting) / qMax(1, ink.pixels), 0.5)
        << qPrintable(skin) << " " << qPrintable(cell.what) << ": " << ink.contrasting << " of "
        << ink.pixels;
  }
}

TEST(SkinListImages, StandOutFromTheListOnEverySkin) {
  TOptions options;
  TPar2RowModel par2Rows;
  PlainMainForm window(options, &par2Rows);
  QueueModel &queue = window.queue;
  TZendrikMainForm &form = *window.form;

  // The queue: a collection in every file state, one paused.
  QueueTreeNode *active = queuetest::addCollection(queue, QStringLiteral("Holiday"), 5, 2);
  active->Unpack = true;
  const quint8 states[] = {FileQueued, FilePaused, FileRunning, FileRetryWait};
  for (int i = 0; i < 4; ++i) {
    active->child(i)->State = states[i];
  }
  active->child(4)->DecodePending = true;
  QueueTreeNode *paused = queuetest::addCollection(queue, QStringLiteral("Paused"), 1, 1);
  paused->State = CollectionPaused;
  QList<Cell> queueCells = {{"active collection", queue.indexForNode(active)},
                            {"paused collection", queue.indexForNode(paused)},
                            {"unpack", queue.indexForNode(active, QueueModel::ColUnrar)},
                            {"decoding file", queue.indexForNode(active->child(4))}};
  for (int i = 0; i < 4; ++i) {
    queueCells << Cell{QStringLiteral("file state %1").arg(states[i]),
                       queue.indexForNode(active->child(i))};
  }

  // The PAR2 list: a set in every state, SFV sets, greyed sets and every
  // extraction state.
  std::vector<std::unique_ptr<TPar2>> sets;
  struct SetLook {
    qint32 status;
    bool sfv;
    qint32 unrar;
  };
  const SetLook looks[] = {{0, false, 1}, {1, false, 2}, {2, false, 3},
                           {3, false, 4}, {4, false, 0}, {-1, false, 0},
                           {0, true, 0},  {1, true, 0},  {-1, true, 0}};
  for (const SetLook &look : looks) {
    sets.push_back(std::make_unique<TPar2>());
    auto row = std::make_unique<TPar2Row>();
    row->Name = QStringLiteral("set%1%2").arg(look.status).arg(look.sfv ? "sfv" : "");
    row->Status = look.status;
    row->IsSfv = look.sfv;
    row->UnrarState = look.unrar;
    row->Set = sets.back().get();
    par2Rows.AppendSetRow(std::move(row));
  }

  form.resize(1400, 800);
  form.show();
  QTabWidget *tabs = form.mainpagecontrol();
  QTreeView *queueTree = form.queueView()->tree();
  QTreeView *par2Tree = form.par2Tab()->par2tree();
  QList<Cell> par2Cells;
  for (int i = 0; i < par2Rows.SetRowCount(); ++i) {
    const TPar2Row *row = par2Rows.SetRowAt(i);
    par2Cells << Cell{QStringLiteral("set ") + row->Name,
                      par2Tree->model()->index(i, Par2TreeModel::ColSet)};
    if (row->UnrarState > 0) {
      par2Cells << Cell{QStringLiteral("extraction state %1").arg(row->UnrarState),
                        par2Tree->model()->index(i, Par2TreeModel::ColUnrar)};
    }
  }
  const QStringList skins = form.SkinNames();
  ASSERT_GE(skins.size(), 3);
  for (int skin = 0; skin < skins.size(); ++skin) {
    SCOPED_TRACE(skins.at(skin).toStdString());
    form.setSkinIndex(skin);
    for (int i = 0; i < tabs->count(); ++i) {
      if (tabs->widget(i)->isAncestorOf(queueTree)) {
        tabs->setCurrentIndex(i);
      }
    }
    expectImagesStandOut(queueTree, queueCells, skins.at(skin));
    for (int i = 0; i < tabs->count(); ++i) {
      if (tabs->widget(i)->isAncestorOf(par2Tree)) {
        tabs->setTabVisible(i, true);
        tabs->setCurrentIndex(i);
      }
    }
    expectImagesStandOut(par2Tree, par2Cells, skins.at(skin));
  }
}

} // namespace
