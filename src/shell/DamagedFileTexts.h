#pragma once

#include "engine/queue/QueueStore.h"
#include "foundation/SettingsFileDamage.h"

#include <QString>
#include <QStringList>

// What the start says about damaged files of the data folder: which file,
// why, where it was kept and what was read instead. `english` gives the
// log's texts; otherwise the window's language.

QString SettingsDamageText(const QString &path, const TSettingsDamage &damage, bool english);

// One text for the index, when it was damaged, then one per damaged
// collection file. `collections`: how many the queue holds now.
QStringList QueueDamageTexts(const QueueLoadResult &loaded, int collections, bool english);

// The texts for one box: the first few, and a line that counts the rest.
QString DamageBoxText(const QStringList &texts, bool english);
