/*
 * Moves the program's options between TOptions and the settings file through one table, rows(),
 * which loadFrom and saveTo both walk from top to bottom, choosing the conversion by each row's
 * Kind. Layout steps sit in the same table, so on loading a step runs after the options of the
 * rows above it are set and before those below. CFG_save reads the existing file before writing
 * the rows into it. Lang_setting_load separately reads the language and some sizes that the table
 * does not load.
 */
#include "foundation/ConfigFile.h"

#include "foundation/AppPaths.h"
#include "foundation/IniFile.h"
#include "foundation/Log.h"
#include "foundation/MaxSpeedLearner.h"
#include "foundation/SearchTabKeys.h"
#include "foundation/SecretBox.h"

#include <QDir>

#include <initializer_list>
#include <limits>
#include <variant>

namespace {

using Step = ConfigLayout::Step;

// Picks the branch in loadFrom and in saveTo. Both switches name all kinds and have no default, so
// a new kind needs a case in each, even if one of them does nothing.
enum class Kind {
  Plain,      // bool, int or string field
  CacheSize,  // ArticleCacheSize: 64-bit, see readCacheSize
  MaxSpeed,   // 0 in the file starts the learning; 1 in memory is written as 0
  Secret,     // proxy password, sealed in the file
  SaveOnly,   // Language: written here, read only by Lang_setting_load
  Schedule,   // one day of WeekSchedule
  SearchSite, // one entry of GlobalSearchSites
  WizardLoad, // the server wizard's three choices: where the load reads them
  WizardSave, // and where the save writes them
  LoadStep,   // a layout step of the load only
  SaveStep,   // a layout step of the save only
  BothSteps,  // a layout step of load and save
};

using Member = std::variant<std::monostate, bool TOptions::*, int TOptions::*, QString TOptions::*,
                            qint64 TOptions::*>;

// One key or one layout step. The type held in member selects the read and write call; it stays
// empty for kinds that reach their data through index, step or the wizard's record. section and
// key are bare pointers and must outlive the table, as string literals do.
struct Row {
  const char *section;
  const char *key;
  Kind kind;
  Member member;
  int index = 0; // Schedule: 0 Monday .. 6 Sunday; SearchSite: the search tab's row
  Step step = Step::MainForm;
};

// The type follows from the member pointer. A 64-bit member would compile here, but the Plain
// branches handle bool, int and QString only, so such a field needs a kind of its own, as
// ArticleCacheSize has.
template <typename T> Row field(const char *section, const char *key, T TOptions::*m) {
  return Row{section, key, Kind::Plain, Member(m)};
}
// Like field(), for a member whose value is converted or is handled on one side only.
template <typename T> Row special(Kind kind, const char *section, const char *key, T TOptions::*m) {
  return Row{section, key, kind, Member(m)};
}
// Section and key stay empty because the step branches pass on just the step and the file.
Row step(Kind kind, Step s) {
  return Row{"", "", kind, Member(), 0, s};
}
Row day(const char *key, int index) {
  return Row{"Schedule", key, Kind::Schedule, Member(), index};
}

// Whether the global search asks each search tab's site.
std::vector<Row> globalSearchSites() {
  // The index i selects both the key in SearchTabKeyRows and the entry of GlobalSearchSites, so
  // the two must keep the same order; otherwise a site's choice would be stored under another
  // site's key.
  std::vector<Row> sites;
  for (std::size_t i = 0; i < SearchTabCount; ++i) {
    sites.push_back(Row{"GlobalSearch", SearchTabKeyRows[i].globalSearchKey, Kind::SearchSite,
                        Member(), int(i)});
  }
  return sites;
}

// Lets the table mix single rows with generated groups: a group's rows are inserted where it
// stands, so the order of the table is kept.
std::vector<Row> flatten(std::initializer_list<std::variant<Row, std::vector<Row>>> parts) {
  std::vector<Row> rows;
  for (const auto &part : parts) {
    if (const Row *row = std::get_if<Row>(&part)) {
      rows.push_back(*row);
    } else {
      const auto &more = std::get<std::vector<Row>>(part);
      rows.insert(rows.end(), more.begin(), more.end());
    }
  }
  return rows;
}

// The member's name is also the key in the file, so renaming a member makes the values in existing
// files unreachable. Where the two differ, field() is called with the key spelled out, as "Width"
// for IMGFormWidth.
#define F(section, name) field(section, #name, &TOptions::name)

// Every key of the record in the order of a file written from scratch, with
// the layout steps at their places.
const std::vector<Row> &rows() {
  // Built on the first call and shared by load and save. Positions matter: the load step
  // DisableUndocking follows the field of that name, so the option is already set when the step
  // runs. A step that load and save need at different places is listed twice, as XpatBoxes is.
  static const std::vector<Row> table = flatten({
      step(Kind::BothSteps, Step::MainForm),
      field("IMG form", "Width", &TOptions::IMGFormWidth),
      field("IMG form", "Height", &TOptions::IMGFormHeight),
      F("IMG form", GoToFullscreen),
      F("IMG form", DisplayInRealSize),
      field("NFO form", "Width", &TOptions::NFOFormWidth),
      field("NFO form", "Height", &TOptions::NFOFormHeight),
      field("NFO form", "Left", &TOptions::NFOFormLeft),
      field("NFO form", "Top", &TOptions::NFOFormTop),
      F("NFO form", Centered),
      F("NFO form", FontName),
      F("NFO form", FontCharSet),
      F("NFO form", FontColor),
      F("NFO form", FontSize),
      F("NFO form", FontStyle),
      F("NFO form", WordWrap),
      step(Kind::BothSteps, Step::UndockedTabs),
      F("Dialogs", Close),
      F("Dialogs", Delete),
      F("Dialogs", NewVersion),
      F("Dialogs", DownloadFolderMissing),
      F("Dialogs", DeleteRSSFeed),
      step(Kind::LoadStep, Step::TreeColumns),
      step(Kind::SaveStep, Step::QueueTree),
      step(Kind::SaveStep, Step::DQTBDock),
      F("DQTB", Visible),
      step(Kind::SaveStep, Step::DQTBFilter),
      step(Kind::SaveStep, Step::Par2Tree),
      step(Kind::SaveStep, Step::UIMiscFirst),
      F("UIMisc", FilenameMode),
      F("UIMisc", AlternateRenameMethod),
      F("UIMisc", AutoShowHideConnectionPanel),
      F("UIMisc", TraySingleClick),
      F("UIMisc", AlwaysShowTray),
      step(Kind::BothSteps, Step::Skin),
      F("UIMisc", Max_Path_Length),
      F("UIMisc", TransferedBytesMode),
      F("UIMisc", QueueBytesMode),
      F("UIMisc", SpeedBytesMode),
      F("UIMisc", DownloadQueueNZBSizeMode),
      F("UIMisc", DownloadQueueNZBSizeDecimal),
      F("UIMisc", MainToolbarMode),
      step(Kind::SaveStep, Step::ThreadList),
      F("UIMisc", Uppercasebrokenfile),
      F("UIMisc", SkipFileIfExists),
      F("UIMisc", LowercaseOKfile),
      step(Kind::LoadStep, Step::XpatBoxes),
      F("UIMisc", PromptForName),
      F("UIMisc", RlsNameDefault),
      F("UIMisc", Ageing),
      F("UIMisc", XPATAgeing),
      F("UIMisc", Ageingtime),
      F("UIMisc", Savequeue),
      F("UIMisc", Savequeuetime),
      F("UIMisc", AutoCleanupTime),
      F("UIMisc", CleanupQueue),
      F("UIMisc", CleanupPar2),
      step(Kind::SaveStep, Step::XpatBoxes),
      F("UIMisc", GlobalSearchHistoryLimit),
      F("UIMisc", GlobalDropdownLimit),
      step(Kind::BothSteps, Step::XpatHistory),
      F("UIMisc", Autofocus),
      F("UIMisc", AutofocusSearch),
      F("UIMisc", CaseInsensitiveSubjectfilters),
      special(Kind::SaveOnly, "UIMisc", "Language", &TOptions::Language),
      F("UIMisc", PAR2ShowOnlyIncomplete),
      F("UIMisc", Dblclicktogglesexpcoll),
      F("UIMisc", TaskIconChange),
      F("UIMisc", ShowProgressTaskbar),
      F("UIMisc", DisableUndocking),
      step(Kind::LoadStep, Step::DisableUndocking),
      F("UIMisc", PauseCollonDMCA),
      F("UIMisc", PauseCollonUnrecoverable),
      step(Kind::SaveStep, Step::XpatTree),
      step(Kind::SaveStep, Step::XPATTB),
      step(Kind::SaveStep, Step::GroupsTree),
      step(Kind::SaveStep, Step::NGTB),
      step(Kind::SaveStep, Step::ThreadTree),
      F("Basic", PauseWhileUnraring),
      F("Basic", BlockStandby),
      F("Basic", PauseWhileRepairing),
      F("Basic", DecoderSleepCycle),
      F("Basic", DecoderSleepCycleLines),
      F("Basic", Par2ThreadPriority),
      F("Basic", DecodeThreadPriority),
      F("Basic", DownloadThreadPriority),
      F("Basic", SaveViewedNFOFile),
      F("Basic", DownloadHistoryDays),
      F("Basic", ImportAlreadyDownloadedAsPaused),
      F("Basic", CheckForNewVersion),
      F("Basic", CheckForNewVersionMinutes),
      F("Basic", DownloadDir),
      F("Basic", NZBDir),
      F("Basic", TempDir),
      F("Basic", BasedOnNZBName),
      F("Basic", BasedOnGroupName),
      F("Basic", RegisterNZBextension),
      F("Basic", DblClickNZBPaused),
      F("Basic", LowFreeSpace),
      F("Basic", MoveSmallPar2FileAhead),
      F("Basic", MoveNFOFileAhead),
      F("Basic", MoveSFVFileAhead),
      F("Basic", SortNZBWhileImporting),
      F("Basic", SortRARsWhileImporting),
      F("Basic", AddNZBToTop),
      F("Basic", PauseSmallPar2File),
      F("Basic", PausePar2RecoveryFiles),
      F("Basic", PausePar2RecoveryFilesSize),
      F("Basic", PauseNZBFiles),
      F("Basic", PauseNFOFiles),
      F("Basic", PauseSRRFiles),
      F("Basic", PauseSampleFiles),
      F("Basic", NewzbinMsgIdDelete),
      F("Basic", UnderscoreReplace),
      F("Basic", MonitorFolderForNZBfiles),
      F("Basic", MonitorFolder),
      F("Basic", MonitorFolderForNZBfilesPaused),
      F("Basic", ShowInfoInApplicationsCaption),
      F("Basic", ShowInfoInTaskbar),
      F("Basic", MinimizeToTray),
      F("Basic", RestoreZendrik),
      F("Basic", MinimizeToTrayOnClose),
      F("Basic", TrayBalloon),
      F("Basic", SpeedInTray),
      F("Basic", PauseSamplePar2),
      F("Basic", AllowRootnodesSort),
      F("Basic", DeleteNZBAfterImport),
      F("Basic", RenameNZBAfterImport),
      F("Basic", InvertInfo),
      F("Basic", InvertETASpeed),
      F("Basic", ShutdownMethod),
      F("Basic", StatusXML),
      F("Basic", CorrectPartOffset),
      F("Basic", MergeNZB),
      F("Basic", DefaultExecuteCommand),
      special(Kind::CacheSize, "Basic", "ArticleCacheSize", &TOptions::ArticleCacheSize),
      F("Basic", CacheCleanupTime),
      F("Basic", ClearHistoryOnExit),
      Row{"Connection", "", Kind::WizardLoad, Member()},
      F("Log", LogEnabled),
      F("Log", LogToFile),
      F("Log", Keeplastdays),
      F("Log", MaxLines),
      F("Log", DetailedLog),
      F("Log", DownloadHistory),
      F("Log", SpeedAndBytes),
      special(Kind::MaxSpeed, "Connection", "MaxSpeed", &TOptions::MaxSpeed),
      F("Connection", ConnectionRetryDelay),
      F("Connection", ConnectionTimeout),
      F("Connection", XPATConnectionTimeout),
      F("Connection", ConnectedWhileIdle),
      F("Connection", RetryCount),
      F("Connection", RetryDelay),
      F("Connection", Proxy_enabled),
      F("Connection", Proxy_address),
      F("Connection", Proxy_port),
      F("Connection", Proxy_level),
      F("Connection", Proxy_auth),
      F("Connection", Proxy_username),
      special(Kind::Secret, "Connection", "Proxy_password", &TOptions::Proxy_password),
      F("Connection", HTTPProxy_enabled),
      F("Connection", HTTPProxy_address),
      F("Connection", HTTPProxy_level),
      F("Connection", HTTPProxy_port),
      F("Connection", HTTPProxy_auth),
      F("Connection", HTTPProxy_username),
      special(Kind::Secret, "Connection", "HTTPProxy_password", &TOptions::HTTPProxy_password),
      F("Connection", ServerPasswordKey),
      Row{"Connection", "", Kind::WizardSave, Member()},
      F("PAR2", PAR2checking),
      F("PAR2", PAR2Repairing),
      F("PAR2", PAR2cmdpath),
      F("PAR2", PAR2Threads),
      F("PAR2", PAR2MemoryMB),
      F("PAR2", CleanupAfterPAR2Repairing),
      F("PAR2", DeleteSmallPAR2file),
      F("PAR2", SavePAR2info),
      F("PAR2", RecheckPAR2AfterStart),
      F("PAR2", UnImportantPAR2Files),
      step(Kind::LoadStep, Step::Toolbars),
      F("GlobalSearch", GSsearchstrings),
      globalSearchSites(),
      step(Kind::BothSteps, Step::Tabs),
      F("Statusbar", Panel0Visible),
      F("Statusbar", Panel1Visible),
      F("Statusbar", Panel2Visible),
      F("Statusbar", Panel3Visible),
      F("Statusbar", Panel4Visible),
      F("Statusbar", Panel5Visible),
      F("Statusbar", Panel6Visible),
      F("Statusbar", Panel7Visible),
      F("Startup", Connect),
      F("Startup", Pause),
      F("Startup", Scheduler),
      F("Startup", Version),
      F("Startup", Shutdown),
      F("Startup", SpeedLimit),
      F("Unrar", AutoUnrar),
      F("Unrar", OverwriteExistingFiles),
      F("Unrar", RenameExistingFiles),
      F("Unrar", DeleteUnraredFiles),
      F("Unrar", UnrarToDifferentDir),
      F("Unrar", UnrarDifferentDir),
      F("Unrar", CreateDirNZBName),
      F("Unrar", CreateDirGroupName),
      F("Unrar", CreateDirArchiveName),
      F("Unrar", DeleteEmptyFolder),
      F("Unrar", MoveFilesToUnrarDir),
      F("Unrar", DeleteFilesAfterUnrar),
      F("Sound", PlaySound),
      F("Sound", OnFinishedDownload),
      day("Mon", 0),
      day("Tue", 1),
      day("Wed", 2),
      day("Thu", 3),
      day("Fri", 4),
      day("Sat", 5),
      day("Sun", 6),
      step(Kind::BothSteps, Step::MainToolbarButtons),
      F("NZBPlay", PathToPlayerExe),
      F("NZBPlay", DeleteRarsAfterExtract),
      step(Kind::LoadStep, Step::DownTreeDblClick),
  });
  return table;
}

#undef F

const TOptions &defaults() {
  // A default-constructed record gives the value for a key the file lacks. Loading therefore
  // resets such an option to its default instead of keeping what was in memory.
  static const TOptions d;
  return d;
}

// The file once held ArticleCacheSize as a 32-bit integer, so a limit of
// 2 GiB or more came back negative. Such a value is the low 32 bits of the
// limit and is read as unsigned; larger limits are written as plain 64-bit
// decimal text. A negative limit has no meaning, so nothing is lost.
qint64 readCacheSize(const IniFile &ini, const QString &section, const QString &key) {
  qint64 value = ini.readInt64(section, key, defaults().ArticleCacheSize);
  // A limit of 3 GiB, 3,221,225,472, was stored as -1,073,741,824; adding 2^32 restores it. Values
  // below the 32-bit minimum cannot come from that form and end in the default.
  if (value < 0 && value >= std::numeric_limits<qint32>::min()) {
    value += qint64(1) << 32;
  }
  return value < 0 ? defaults().ArticleCacheSize : value;
}

// 48 digits, level 10 for each of the 24 hours; used when the day's key is missing.
const QString kDefaultDay = QStringLiteral("10").repeated(24);

// Two digits per hour. A pair that is not two digits (a short or hand-edited
// row) gives the default level 10; levels above 10 are clamped to 10.
std::array<quint8, 24> parseDay(const QString &text) {
  std::array<quint8, 24> levels{};
  for (int h = 0; h < 24; ++h) {
    // Past the end of the text mid() returns fewer characters or none, which the size test below
    // catches.
    const QString pair = text.mid(2 * h, 2);
    // isDigit() also accepts the digits of other scripts; the comparison with 128 leaves only 0 to
    // 9.
    const bool digits = pair.size() == 2 && pair.at(0).isDigit() && pair.at(1).isDigit() &&
                        pair.at(0).unicode() < 128 && pair.at(1).unicode() < 128;
    // The text "0512" gives level 5 for hour 0, 10 for hour 1 (12 clamped) and the default 10 for
    // hours 2 to 23.
    levels[h] = digits ? quint8(qMin(pair.toInt(), 10)) : 10;
  }
  return levels;
}

QString formatDay(const std::array<quint8, 24> &levels) {
  QString text;
  for (quint8 level : levels) {
    // Padded to two digits, 5 becoming "05", because parseDay finds hour h at position 2 * h; one
    // unpadded level would shift all later hours.
    text += QStringLiteral("%1").arg(qMin<int>(level, 10), 2, 10, QLatin1Char('0'));
  }
  return text;
}

} // namespace

// The learner may be null; loadFrom then marks an unknown speed with 1 instead of starting to
// learn.
ConfigFile::ConfigFile(TOptions &options, MaxSpeedLearner *learner)
    : m_options(options), m_learner(learner) {}

QString ConfigFile::DefaultFileName() {
  return DataDir + QStringLiteral("misc/config.zdk");
}

QString ConfigFile::keyFile() const {
  // Without a path of its own the key file lies directly in the data folder, not in "misc" beside
  // the settings. Load and save both go through here, so what one seals the other opens with the
  // same key file.
  return m_keyFile.isEmpty() ? DataDir + QStringLiteral("secret.key") : m_keyFile;
}

// Reads the values that loadFrom leaves alone. A failed read does not end it early: the fields are
// still assigned, and only the result and error tell of the failure.
bool ConfigFile::Lang_setting_load(const QString &FileName, QString *error) {
  IniFile ini;
  const bool ok = ini.load(FileName, error);
  const TOptions &d = defaults();
  TOptions &o = m_options;
  o.Language = ini.readString(QStringLiteral("UIMisc"), QStringLiteral("Language"), d.Language);
  // The position in this array is the number in the key, so entry 3 is read from "Panel3width".
  // These widths have no rows in the table.
  int TOptions::*const widths[] = {&TOptions::Panel0width, &TOptions::Panel1width,
                                   &TOptions::Panel2width, &TOptions::Panel3width,
                                   &TOptions::Panel4width, &TOptions::Panel5width,
                                   &TOptions::Panel6width, &TOptions::Panel7width};
  for (int i = 0; i < 8; ++i) {
    o.*widths[i] = ini.readInteger(QStringLiteral("Statusbar"),
                                   QStringLiteral("Panel%1width").arg(i), d.*widths[i]);
  }
  o.MainToolbarButtonWidth = ini.readInteger(
      QStringLiteral("UIMisc"), QStringLiteral("MainToolbarButtonWidth"), d.MainToolbarButtonWidth);
  o.MainToolbarButtonHeight =
      ini.readInteger(QStringLiteral("UIMisc"), QStringLiteral("MainToolbarButtonHeight"),
                      d.MainToolbarButtonHeight);
  return ok;
}

bool ConfigFile::CFG_load(const QString &FileName, QString *error) {
  IniFile ini;
  QString why;
  const bool ok = ini.load(FileName, &why);
  if (!ok) {
    transmitmsg(false, QStringLiteral("Settings not read, defaults in use: ") + why, 2);
    if (error) {
      *error = why;
    }
  }
  // Runs after a failed read too, so that the options are set, the speed learning starts and the
  // layout steps are carried out in any case.
  loadFrom(ini);
  return ok;
}

void ConfigFile::loadFrom(const IniFile &ini) {
  const TOptions &d = defaults();
  TOptions &o = m_options;
  const SecretBox box(keyFile());
  for (const Row &row : rows()) {
    const QString section = QLatin1String(row.section);
    const QString key = QLatin1String(row.key);
    switch (row.kind) {
    case Kind::Plain:
      // get_if gives a pointer to the stored member pointer: the inner star fetches that, and ".*"
      // applies it to the record.
      if (auto b = std::get_if<bool TOptions::*>(&row.member)) {
        o.**b = ini.readBool(section, key, d.**b);
      } else if (auto i = std::get_if<int TOptions::*>(&row.member)) {
        o.**i = ini.readInteger(section, key, d.**i);
      } else if (auto s = std::get_if<QString TOptions::*>(&row.member)) {
        o.**s = ini.readString(section, key, d.**s);
      }
      break;
    case Kind::CacheSize:
      o.ArticleCacheSize = readCacheSize(ini, section, key);
      break;
    case Kind::MaxSpeed:
      // The fallback is a literal 0, not the record's default, so a missing key starts the
      // learning just as a stored 0 does.
      o.MaxSpeed = ini.readInteger(section, key, 0);
      if (o.MaxSpeed == 0) {
        if (m_learner) {
          m_learner->Start(o);
        } else {
          // With nobody to learn the speed, 1 marks it as still unknown; saveTo turns that back
          // into 0.
          o.MaxSpeed = 1;
        }
      } else if (m_learner) {
        // A stored speed other than 0 ends a learning that may still be marked as running from
        // before.
        m_learner->MaxSpeedLearning = false;
      }
      break;
    case Kind::Secret: {
      QString &target = o.*std::get<QString TOptions::*>(row.member);
      const QString stored = ini.readString(section, key, QString());
      // No stored text means no password, so the field is emptied without a message, unlike a text
      // that cannot be opened.
      if (stored.isEmpty()) {
        target.clear();
      } else if (auto plain = box.open(stored, key)) {
        target = *plain;
      } else {
        // Never taken as the password itself: it may be an old plain value,
        // a value sealed under another key, or damaged.
        target.clear();
        transmitmsg(false,
                    QStringLiteral("The saved ") + key +
                        QStringLiteral(" could not be unlocked; enter it again."),
                    2);
      }
      break;
    }
    case Kind::Schedule:
      o.WeekSchedule[row.index] = parseDay(ini.readString(section, key, kDefaultDay));
      break;
    case Kind::SearchSite:
      o.GlobalSearchSites[size_t(row.index)] =
          ini.readBool(section, key, d.GlobalSearchSites[size_t(row.index)]);
      break;
    case Kind::WizardLoad:
      // Without a wizard record the three keys are simply not read.
      if (m_wizard) {
        m_wizard->Wiz_SSL = ini.readBool(section, QStringLiteral("Wiz_SSL"), false);
        m_wizard->Wiz_KabelD = ini.readBool(section, QStringLiteral("Wiz_KabelD"), false);
        // Bounded before the narrowing to eight bits: 300 becomes 255, where a plain cast would
        // give 44.
        m_wizard->Wiz_DataRate =
            quint8(qBound(0, ini.readInteger(section, QStringLiteral("Wiz_DataRate"), 0), 255));
      }
      break;
    case Kind::LoadStep:
    case Kind::BothSteps:
      // The layout is optional; without one the steps are passed over and only the options are
      // loaded.
      if (m_layout) {
        m_layout->load(row.step, ini);
      }
      break;
    // Nothing to load for these. Language in particular keeps the value it got from
    // Lang_setting_load.
    case Kind::SaveOnly:
    case Kind::SaveStep:
    case Kind::WizardSave:
      break;
    }
  }
  // PauseSampleFiles holds only together with PauseSamplePar2. The test waits for the end of the
  // loop because the table reads PauseSampleFiles first, when the other value is not yet known. A
  // file with PauseSampleFiles on and PauseSamplePar2 off thus loads with both off.
  if (!o.PauseSamplePar2) {
    o.PauseSampleFiles = false;
  }
}

bool ConfigFile::CFG_save(const QString &Folder, const QString &FileName, QString *error) {
  // An absolute FileName is used as it is and Folder is then ignored.
  const QString path = QDir(Folder).filePath(FileName);
  IniFile ini;
  QString why;
  // The present content is needed before writing: saveTo compares the stored passwords with those
  // in memory. If this read fails, nothing is written, so a file that could not be read is not
  // replaced by a partial one.
  bool ok = ini.load(path, &why);
  if (ok) {
    saveTo(ini);
    ok = ini.save(path, &why);
  }
  if (!ok) {
    transmitmsg(false, QStringLiteral("Settings not saved: ") + why, 2);
    if (error) {
      *error = why;
    }
  }
  return ok;
}

void ConfigFile::saveTo(IniFile &ini) {
  // Saving leaves the options unchanged; conversions such as MaxSpeed 1 to 0 apply only to the
  // text written.
  const TOptions &o = m_options;
  const SecretBox box(keyFile());
  for (const Row &row : rows()) {
    const QString section = QLatin1String(row.section);
    const QString key = QLatin1String(row.key);
    switch (row.kind) {
    case Kind::Plain:
    case Kind::SaveOnly:
      if (auto b = std::get_if<bool TOptions::*>(&row.member)) {
        ini.writeBool(section, key, o.**b);
      } else if (auto i = std::get_if<int TOptions::*>(&row.member)) {
        ini.writeInteger(section, key, o.**i);
      } else if (auto s = std::get_if<QString TOptions::*>(&row.member)) {
        ini.writeString(section, key, o.**s);
      }
      break;
    case Kind::CacheSize:
      // Keeps negative numbers out of the file, where readCacheSize would take them for the 32-bit
      // form: -1 would come back as 4,294,967,295.
      ini.writeInteger(section, key, qMax<qint64>(o.ArticleCacheSize, 0));
      break;
    case Kind::MaxSpeed:
      // 1 stands for "still to be learned": the next start learns again.
      ini.writeInteger(section, key, o.MaxSpeed == 1 ? 0 : o.MaxSpeed);
      break;
    case Kind::Secret: {
      const QString &plain = o.*std::get<QString TOptions::*>(row.member);
      // What the file holds now. If it cannot be opened, the result is no value, which never
      // equals the password, so the password is sealed anew.
      const QString stored = ini.readString(section, key, QString());
      if (plain.isEmpty()) {
        // A cleared password must also be cleared in the file, or the next load would bring the
        // old one back.
        ini.writeString(section, key, QString());
      } else if (box.open(stored, key) == plain) {
        // Sealing again would change the text with every save.
      } else if (auto sealed = box.seal(plain, key)) {
        ini.writeString(section, key, *sealed);
      } else {
        // Without a seal the key is emptied, so neither the readable password nor an outdated
        // sealed one stays in the file. The password in memory is kept for this run.
        ini.writeString(section, key, QString());
        transmitmsg(false,
                    QStringLiteral("The ") + key +
                        QStringLiteral(" was not saved: no key file at ") + box.keyFilePath(),
                    2);
      }
      break;
    }
    case Kind::Schedule:
      // Always written as the full 48 digits, so a short or hand-edited row is completed by the
      // next save.
      ini.writeString(section, key, formatDay(o.WeekSchedule[row.index]));
      break;
    case Kind::SearchSite:
      ini.writeBool(section, key, o.GlobalSearchSites[size_t(row.index)]);
      break;
    case Kind::WizardSave:
      // Without a wizard record its three keys are not touched here.
      if (m_wizard) {
        ini.writeBool(section, QStringLiteral("Wiz_SSL"), m_wizard->Wiz_SSL);
        ini.writeBool(section, QStringLiteral("Wiz_KabelD"), m_wizard->Wiz_KabelD);
        ini.writeInteger(section, QStringLiteral("Wiz_DataRate"), m_wizard->Wiz_DataRate);
      }
      break;
    case Kind::SaveStep:
    case Kind::BothSteps:
      // Steps write into the same IniFile as the options, in table order, so both reach the disk
      // with the one save at the end of CFG_save.
      if (m_layout) {
        m_layout->save(row.step, ini);
      }
      break;
    // These have their counterpart elsewhere in the table: the wizard's choices are written at the
    // WizardSave row, further down than they are read.
    case Kind::LoadStep:
    case Kind::WizardLoad:
      break;
    }
  }
}
