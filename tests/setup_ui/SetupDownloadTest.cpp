// What the options dialog edits reaches the running program: a server added
// by hand on the Servers page downloads a posting from the loopback news
// server over TLS with a login; a changed connection count is used from the
// next connect on; a second Connect makes no second set of workers; the
// categories saved in the categories dialog name the next import; settings
// changed at OK reach the engine's parts at once.
#include "SetupFixture.h"
#include "engine/DecoderMainHost.h"
#include "engine/nntp/ConnectionControl.h"
#include "engine/queue/QueueModel.h"
#include "engine/queue/QueueTreeNode.h"
#include "engine/ui/ThreadTree.h"
#include "foundation/Categories.h"
#include "foundation/NamingSettings.h"
#include "setup/CategoryRowsModel.h"
#include "setup/ui/CategoriesDialog.h"
#include "setup/ui/ServersPage.h"
#include "support/NewsServerProcess.h"
#include "support/SamplePosting.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>

namespace {

void serve(NewsServerProcess &server, const SamplePosting &posting) {
  server.addSpool(posting.spoolFolder());
  for (const auto &p : posting.postings()) {
    server.addPosting(p, SamplePosting::Group);
  }
}

} // namespace

using SetupReachesProgram = SetupFixture;

TEST_F(SetupReachesProgram, AServerAddedByHandDownloadsAPosting) {
  SamplePosting posting(home.filePath("posting"));
  QString error;
  ASSERT_TRUE(posting.build(&error)) << qPrintable(error);
  NewsServerProcess server;
  server.enableTls();
  server.addAccount("reader", "s3cret");
  serve(server, posting);
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  qputenv("SSL_CERT_FILE", server.caCertificatePath().toLocal8Bit());
  startProgram();
  ASSERT_TRUE(Servers.isEmpty());

  SetupDialog *dialog = openSetup();
  dialog->showPage(4);
  dialog->findChild<QPushButton *>("addgroup_button")->click();
  type(dialog, "servername_edit", "by hand");
  type(dialog, "serverhost_edit", "localhost");
  type(dialog, "serverport_edit", QString::number(server.tlsPort()));
  dialog->findChild<QAbstractButton *>("serverssl_checkbox")->setChecked(true);
  dialog->findChild<QGroupBox *>("serverlogin_checkbox")->setChecked(true);
  type(dialog, "serveruser_edit", "reader");
  type(dialog, "serverpass_edit", "s3cret");
  type(dialog, "serverconnections_edit", "3");
  EXPECT_EQ(dialog->findChild<QLineEdit *>("serverpass_edit")->echoMode(), QLineEdit::Password);
  ASSERT_TRUE(dialog->setup_okbuttonClick()) << qPrintable(dialog->lastErrors().join('\n'));
  settle();
  ASSERT_EQ(Servers.size(), 1);
  EXPECT_EQ(Servers[0][0].Host, "localhost");
  EXPECT_TRUE(Servers[0][0].UseSSL);

  runtime->processcmdlineparametars({"zendrik", posting.nzbPath()});
  action("mtb_connect_button")->trigger();
  ASSERT_TRUE(runtime->connected());
  ConnectionControl &control = runtime->engine().connections();
  EXPECT_EQ(control.count(), 3);
  // A second Connect starts again from an empty table: still three workers.
  runtime->setConnected(true);
  EXPECT_EQ(control.count(), 3);
  EXPECT_EQ(control.rows().size(), 3);
  EXPECT_TRUE(spinUntil([&] { return wiring->connectionList()->model()->rowCount() == 3; }, 5000));

  ASSERT_TRUE(spinUntil(
      [&] {
        for (const TSampleFile &f : posting.files()) {
          if (!f.recoveryVolume && fileCrc(findFile(downloads(), f.name)) != f.crc32) {
            return false;
          }
        }
        return true;
      },
      30000));
  EXPECT_EQ(control.rows()[0].Ssl, 1);
  // The log never shows the password.
  QString shown;
  for (int r = 0; r < log.rowCount(); ++r) {
    shown += log.text(r);
  }
  EXPECT_FALSE(shown.contains("s3cret"));

  // Fewer connections while connected: the running workers stay until the
  // next connect, which makes the new number.
  dialog = openSetup();
  dialog->showPage(4);
  dialog->serversPage()->selectServer(0, 0);
  type(dialog, "serverconnections_edit", "2");
  ASSERT_TRUE(dialog->setup_okbuttonClick());
  settle();
  EXPECT_EQ(control.count(), 3);
  action("mtb_connect_button")->trigger(); // up: disconnect
  EXPECT_FALSE(runtime->connected());
  EXPECT_EQ(control.count(), 0);
  action("mtb_connect_button")->trigger();
  EXPECT_EQ(control.count(), 2);
}

TEST_F(SetupReachesProgram, SettingsChangedAtOkReachTheEngine) {
  startProgram();
  ConnectionControl &control = runtime->engine().connections();
  control.ChooseSpeedLevel(5);
  ASSERT_EQ(control.GlobalSpeedLimit, 0); // no top speed learned yet
  ASSERT_NE(runtime->engine().decoderHost(), nullptr);
  ASSERT_EQ(runtime->engine().decoderHost()->CopySettings().SleepMs, 0);

  SetupDialog *dialog = openSetup();
  type(dialog, "maxdownspeed_edit", "800");
  type(dialog, "decslcycle_edit", "7");
  ASSERT_TRUE(dialog->setup_okbuttonClick()) << qPrintable(dialog->lastErrors().join('\n'));
  settle();

  // The speed levels share the new top speed, the decoder copies the new
  // sleep cycle before its next job.
  control.ChooseSpeedLevel(5);
  EXPECT_EQ(control.GlobalSpeedLimit, 5 * (800 / 10) * 1000);
  EXPECT_EQ(runtime->engine().decoderHost()->CopySettings().SleepMs, 7);
}

TEST_F(SetupReachesProgram, SavedCategoriesNameTheNextImport) {
  SamplePosting posting(home.filePath("posting"));
  QString error;
  ASSERT_TRUE(posting.build(&error)) << qPrintable(error);
  startProgram();
  const QString movies = home.filePath("movies");
  const QString demos = home.filePath("demos");

  SetupDialog *dialog = openSetup();
  dialog->Categories_buttonClick();
  CategoriesDialog *categories = dialog->categoriesDialog();
  ASSERT_NE(categories, nullptr);
  CategoryRowsModel *rows = categories->model();
  const int before = rows->rowCount();
  categories->findChild<QPushButton *>("addcat_button")->click();
  categories->addCategory();
  ASSERT_EQ(rows->rowCount(), before + 2);
  // The first new row matches by a word, the second by an expression; the
  // second is moved in front of the first, so it names the import.
  const int first = before, second = before + 1;
  rows->setData(rows->index(first, CategoryRowsModel::NameColumn), "Demos", Qt::EditRole);
  rows->setData(rows->index(first, CategoryRowsModel::DownloadDirColumn), demos, Qt::EditRole);
  rows->setData(rows->index(first, CategoryRowsModel::KeywordsColumn), "zendrik-demo",
                Qt::EditRole);
  rows->setData(rows->index(second, CategoryRowsModel::NameColumn), " Movies ", Qt::EditRole);
  rows->setData(rows->index(second, CategoryRowsModel::DownloadDirColumn), movies, Qt::EditRole);
  EXPECT_FALSE(rows->setData(rows->index(second, CategoryRowsModel::KeywordsColumn), "@[demo",
                             Qt::EditRole)); // refused with its message
  EXPECT_NE(categories->findChild<QMessageBox *>("keywords_error_box"), nullptr);
  rows->setData(rows->index(second, CategoryRowsModel::KeywordsColumn), "@^zendrik-d.mo$",
                Qt::EditRole);
  categories->tree()->selectionModel()->select(
      rows->index(second, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  categories->findChild<QPushButton *>("moveup_buton")->click();
  ASSERT_TRUE(categories->save());
  settle();

  // Saved in that order, and read back by the program.
  ASSERT_GE(Categories.size(), 2);
  EXPECT_EQ(Categories[before].Name, "Movies");
  EXPECT_EQ(Categories[before + 1].Name, "Demos");
  QList<TCategory> fromFile;
  QFile file(categoriesFilePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  categoriesFromXml(file.readAll(), namingSettingsFrom(Options), fromFile);
  EXPECT_EQ(fromFile, Categories);

  runtime->processcmdlineparametars({"zendrik", posting.nzbPath()});
  ASSERT_TRUE(spinUntil([&] { return runtime->engine().queue().collectionCount() == 1; }, 10000));
  const QString folder = runtime->engine().queue().collection(0)->DownloadDir;
  EXPECT_TRUE(folder.startsWith(QDir::cleanPath(movies))) << qPrintable(folder);
}
