#include "app/Version.h"
#include "foundation/AppPaths.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Zendrik"));
  QApplication::setApplicationVersion(QStringLiteral(ZENDRIK_VERSION));

  const DataFolderChoice choice = chooseDataFolder(QApplication::applicationDirPath());
  const bool ready = applyDataFolder(choice);

  QTextStream out(stdout);
  out << "Zendrik " << ZENDRIK_VERSION << '\n';
  out << "Data folder: " << DataDir << '\n';
  if (!ready) {
    QTextStream(stderr) << "Could not create the data folder " << DataDir << '\n';
    return 1;
  }
  return 0;
}
