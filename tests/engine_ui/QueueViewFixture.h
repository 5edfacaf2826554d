/*
 * Builds a live queue model and view for the queue tests, with scripted answers in place of real
 * dialogs. SetUp fills the model first and then attaches the checker and the view; until it has
 * run, view and the node pointers are null, so a derived SetUp calls it before anything else. The
 * model reads its settings through the global Options, so a value a test sets there counts from
 * the model's next read.
 */
#pragma once

#include "../engine/QueueTestSupport.h"
#include "engine/ui/DownTree.h"
#include "engine/ui/DownloadQueueView.h"
#include "engine/ui/QueueViewDialogs.h"
#include "foundation/Options.h"

#include <QAbstractItemModelTester>
#include <QAction>

#include <gtest/gtest.h>
#include <memory>
#include <optional>

// Dialog answers chosen by the test, and a count of what was asked.
class ScriptedDialogs : public QueueViewDialogs {
public:
  bool deleteAnswer = true;
  bool keepAsking = true;
  QString folder;
  QString text;
  bool textAccepted = true;
  QString saveFile;
  QStringList openFiles;
  QStringList errors;
  QStringList opened;
  std::optional<TRenameValues> renameAnswer; // cancelled when unset
  // What the caller proposed, saved before an answer is applied, so it can be checked after a
  // cancelled rename too.
  TRenameValues renameShown;
  int asked = 0;

  bool ConfirmDelete(QWidget *, bool &showAgain) override {
    ++asked;
    showAgain = keepAsking;
    return deleteAnswer;
  }
  QString ChooseFolder(QWidget *, const QString &, const QString &) override {
    ++asked;
    return folder;
  }
  // A cancelled entry leaves value as the caller passed it; only an accepted one overwrites it.
  bool EnterText(QWidget *, const QString &, const QString &, bool, QString &value) override {
    ++asked;
    if (textAccepted) {
      value = text;
    }
    return textAccepted;
  }
  bool Rename(QWidget *, TRenameValues &values) override {
    ++asked;
    renameShown = values;
    if (renameAnswer) {
      values = *renameAnswer;
    }
    return renameAnswer.has_value();
  }
  QString SaveNzbFile(QWidget *, const QString &, const QString &) override {
    ++asked;
    return saveFile;
  }
  QStringList OpenNzbFiles(QWidget *, const QString &) override {
    ++asked;
    return openFiles;
  }
  // Errors and opened folders are recorded but need no answer, so they don't add to asked.
  void ShowError(QWidget *, const QString &message) override { errors.append(message); }
  void OpenFolder(const QString &path) override { opened.append(path); }
};

// A queue of three collections (A, B, C) of three files each, shown in a
// queue view whose model is checked by QAbstractItemModelTester throughout.
class QueueViewFixture : public ::testing::Test {
protected:
  void SetUp() override {
    // The queue model reads the program's settings, as the runtime wires it.
    Options = TOptions();
    model.setSettingsSource([] { return TQueueSettings::fromOptions(Options); });
    options.Delete = true;
    a = queuetest::addCollection(model, QStringLiteral("A"), 3, 4);
    b = queuetest::addCollection(model, QStringLiteral("B"), 3, 4);
    c = queuetest::addCollection(model, QStringLiteral("C"), 3, 4);
    model.QueueRemainingBytes = model.RecomputeQueueRemainingBytes();
    tester = std::make_unique<QAbstractItemModelTester>(
        &model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    view = std::make_unique<DownloadQueueView>(model, options);
    view->setDialogs(&dialogs);
    view->resize(900, 500);
    // This expands the rows present now; a test that adds a collection later calls it again before
    // looking at that collection's files.
    view->tree()->expandAll();
  }

  void select(const QList<QueueTreeNode *> &nodes) { view->tree()->selectNodes(nodes); }
  QAction *act(const char *name) { return view->action(QString::fromLatin1(name)); }
  QStringList collectionNames() const {
    QStringList names;
    for (int i = 0; i < model.collectionCount(); ++i) {
      names.append(model.collection(i)->Name);
    }
    return names;
  }

  TOptions &options = Options;
  QueueModel model;
  ScriptedDialogs dialogs;
  QueueTreeNode *a = nullptr;
  QueueTreeNode *b = nullptr;
  QueueTreeNode *c = nullptr;
  std::unique_ptr<QAbstractItemModelTester> tester;
  // Declared last and so destroyed first, while the model and the dialogs it was given still
  // exist.
  std::unique_ptr<DownloadQueueView> view;
};
