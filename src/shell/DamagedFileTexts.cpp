/*
 * Turns the damage records of the settings and the queue into sentences for the log or a message
 * box. The language is picked per call, so one record can give an English log text and a
 * translated box text. The queue's texts come as a list, which the box then shortens and joins.
 */
#include "shell/DamagedFileTexts.h"

#include "foundation/LangConsts.h"
#include "foundation/TextFormat.h"

namespace {

// A box names this many files; the log names all.
constexpr qsizetype BoxFiles = 5;

QString text(LangConst id, bool english) {
  return english ? LangEnglish(id) : LangText(id);
}

// A damaged file that was kept shows its new place; an empty `kept` shows the reason it could not
// be kept, in the same slot of the sentence.
QString keptAs(const QString &kept, const QString &notKept, bool english) {
  return kept.isEmpty() ? FormatText(text(LangConst::damaged_not_kept, english), {notKept}) : kept;
}

} // namespace

QString SettingsDamageText(const QString &path, const TSettingsDamage &damage, bool english) {
  return FormatText(text(LangConst::damaged_settings, english),
                    {path, damage.Damage, keptAs(damage.KeptAs, damage.NotKept, english),
                     QString::number(damage.SettingsRead)});
}

QStringList QueueDamageTexts(const QueueLoadResult &loaded, int collections, bool english) {
  QStringList texts;
  if (!loaded.IndexDamage.isEmpty()) {
    texts << FormatText(text(LangConst::damaged_queue_index, english),
                        {QStringLiteral("queue.idx"), loaded.IndexDamage,
                         keptAs(loaded.IndexKeptAs, loaded.IndexNotKept, english),
                         QString::number(collections)});
  }
  for (const QueueLoadResult::DamagedFile &file : loaded.DamagedFiles) {
    const QString kept = keptAs(file.KeptAs, file.NotKept, english);
    // Zero still counts as a part read, with "0" in the text; only a negative FilesRead leaves the
    // choice to CollectionRead.
    if (file.FilesRead >= 0) {
      texts << FormatText(text(LangConst::damaged_queue_file_part_read, english),
                          {file.Path, file.Damage, kept, QString::number(file.FilesRead)});
    } else {
      texts << FormatText(text(file.CollectionRead ? LangConst::damaged_queue_file_copy_read
                                                   : LangConst::damaged_queue_file_lost,
                               english),
                          {file.Path, file.Damage, kept});
    }
  }
  return texts;
}

QString DamageBoxText(const QStringList &texts, bool english) {
  QStringList shown = texts.mid(0, BoxFiles);
  // With 7 texts the box shows 5 and a line counting 2; with exactly 5 there is no extra line.
  if (texts.size() > BoxFiles) {
    shown << FormatText(text(LangConst::damaged_more, english),
                        {QString::number(texts.size() - BoxFiles)});
  }
  return shown.join(QStringLiteral("\n\n"));
}
