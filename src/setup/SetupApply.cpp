/*
 * Brings the dialog's edited copy into the running program. The merge comes first because the
 * saves and the later steps all read the global Options and Servers. A failed write is collected
 * rather than returned at once, so the remaining steps still run.
 */
#include "setup/SetupApply.h"

#include "engine/decode/ArticleCache.h"
#include "engine/queue/TaskHandout.h"
#include "foundation/AppPaths.h"
#include "foundation/ConfigFile.h"
#include "foundation/LogBook.h"
#include "foundation/Options.h"
#include "foundation/ProxySettings.h"
#include "foundation/ResolveTempDir.h"
#include "foundation/ServersFile.h"
#include "postprocess/NzbPlayControl.h"
#include "setup/SetupOptions.h"
#include "shell/ZendrikRuntime.h"

#include <QDate>

bool ApplySetup(ZendrikRuntime &runtime, const SetupOptions &copy, QString *error) {
  // An edited speed of 1 starts the learning just as 0 does, but only if the user changed the
  // field.
  const bool relearn = copy.changed(&TOptions::MaxSpeed) && copy.edited().MaxSpeed <= 1;
  copy.mergeInto(Options);
  copy.mergeServersInto(Servers);
  if (relearn) {
    runtime.learner().Start(Options);
  }

  QStringList problems;
  QString why;
  const QString misc = DataDir + QStringLiteral("misc");
  if (!ConfigFile(Options, &runtime.learner()).CFG_save(misc, QStringLiteral("config.zdk"), &why)) {
    problems.append(why);
  }
  runtime.engine().cache().TrimArticleCache(Options.ArticleCacheSize);
  // Cleared so that a message from the first save cannot turn up again under the second.
  why.clear();
  if (!SaveServers(misc, QStringLiteral("servers.zdk"), &why)) {
    problems.append(why);
  }
  ApplyProxySettings(Options, runtime.httpClients());
  runtime.PruneDownloadHistory();
  ResolveTempDir(Options);
  // Must follow ResolveTempDir, which works on the same Options record this folder is read from.
  runtime.engine().handout().setTempDir(Options.TempDir);
  runtime.engine().handout().setRetryDelay(Options.RetryDelay);
  runtime.logBook().ChangeDayLogCleanup(Options.Keeplastdays, runtime.clock().now().date());
  runtime.play().ApplySettings();
  if (error) {
    *error = problems.join(QLatin1Char('\n'));
  }
  return problems.isEmpty();
}
