// The pages about the log, the connections and the program itself.
#include "foundation/SoundFile.h"
#include "foundation/ui/ThemeIcons.h"
#include "setup/SetupChecks.h"
#include "setup/ui/OptionBindings.h"
#include "setup/ui/SetupPageBuilder.h"
#include "setup/ui/SetupPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QToolButton>

#include <limits>

// Wraps literals only. The object names in TProxyFields are plain C strings for that reason and
// are converted by the builder.
#define S QStringLiteral

namespace {

// A pasted address, user name or password keeps its first line, without
// blanks around: a line break never reaches the settings.
void keepFirstLine(QLineEdit *edit) {
  // Cuts at the first carriage return and then at the first line feed, so all line end styles are
  // covered: "host\r\nrest" is cut to "host". A text that starts with a line break leaves the
  // field empty.
  QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString &text) {
    QString line = text;
    const qsizetype cr = line.indexOf(QLatin1Char('\r'));
    if (cr >= 0) {
      line.truncate(cr);
    }
    const qsizetype lf = line.indexOf(QLatin1Char('\n'));
    if (lf >= 0) {
      line.truncate(lf);
    }
    // setText emits textChanged again. The second pass finds no line break, so line equals text
    // and the recursion ends there. Blanks are trimmed only when something was cut off; trimming
    // on each change would remove a space the moment it is typed.
    if (line != text) {
      edit->setText(line.trimmed());
    }
  });
  // Blanks around typed text are removed once editing ends, by Return or by leaving the field.
  // Text set by code does not emit this signal.
  QObject::connect(edit, &QLineEdit::editingFinished, edit,
                   [edit] { edit->setText(edit->text().trimmed()); });
}

// Everything that differs between the two proxy groups: widget names first, then the settings they
// are bound to. It is filled by position, so the order of the members is part of its use.
// Neighbours of the same type, such as user and pass, can be swapped without a compile error.
struct TProxyFields {
  const char *group, *address, *port, *level, *auth, *user, *pass;
  bool TOptions::*enabled;
  QString TOptions::*addressField;
  QString TOptions::*portField;
  int TOptions::*levelField;
  bool TOptions::*authField;
  QString TOptions::*userField;
  QString TOptions::*passField;
};

// Builds a checkable proxy group with a second checkable group for the login inside it. The user
// name and password can be edited only while both are ticked. The struct is needed only during the
// call, because the lambda captures the group pointer and not f.
void buildProxyGroup(SetupPageBuilder &b, const QString &title, const TProxyFields &f,
                     const QStringList &levels) {
  QGroupBox *group = b.beginCheckGroup(f.group, title, f.enabled);
  keepFirstLine(b.text(f.address, S("Address"), f.addressField));
  // The port counts as needed only while the proxy is ticked. The state is read at the time of the
  // call, so a proxy switched off in the dialog is seen before it is saved.
  b.port(f.port, S("Port"), f.portField, [group] { return group->isChecked(); });
  b.choice(f.level, S("Level"), levels, f.levelField);
  b.beginCheckGroup(f.auth, S("Requires authentication"), f.authField);
  keepFirstLine(b.text(f.user, S("Username"), f.userField));
  // The password goes through the same clean-up as the user name, so blanks at its ends are lost
  // when editing finishes. Masking changes only what is displayed, not the text being handled.
  keepFirstLine(b.text(f.pass, S("Password"), f.passField, true));
  b.endGroup();
  b.endGroup();
}

// Runs from the weakest to the strongest, positions 0 to 6, with Normal at 3. Three combo boxes on
// one page share this list, so a change in the order affects all three settings.
QStringList priorities() {
  return {S("Idle"),   S("Lowest"),  S("Lower"),        S("Normal"),
          S("Higher"), S("Highest"), S("Time critical")};
}

} // namespace

// Log to file is nested in Enable logging, so turning logging off also disables the number of days
// to keep. The last two checkboxes come after both groups are closed and stay usable.
void buildLogPage(SetupPageBuilder &b) {
  b.beginCheckGroup("enablelogging_checkbox", S("Enable logging"), &TOptions::LogEnabled);
  b.number("maxvisiblelineslog_edit", S("Maximum visible lines in Log tab"), &TOptions::MaxLines, 0,
           100000);
  b.check("detailedlogging_checkbox", S("Detailed logging"), &TOptions::DetailedLog);
  b.beginCheckGroup("logtofile_checkbox", S("Log to file"), &TOptions::LogToFile);
  b.number("loglastdays_edit", S("Keep log files for previous"), &TOptions::Keeplastdays, 0, 999,
           S("days"));
  b.endGroup();
  b.endGroup();
  b.check("log_downloadhistory_checkbox", S("Download history"), &TOptions::DownloadHistory);
  b.check("log_speedandbytes_checkbox", S("Speed and transfered bytes"), &TOptions::SpeedAndBytes);
  b.stretch();
}

void buildConnectionPage(SetupPageBuilder &b) {
  // 0 learns the line's top speed again (1 in memory while it is learned).
  // The field takes any speed the program can learn and the file can hold,
  // so a top speed learned on a fast line never stops OK on another page.
  constexpr qint64 fastestSpeed = std::numeric_limits<int>::max();
  // numberField fills this in before the lambdas below copy it. Capturing it earlier would leave
  // them with a null pointer.
  QWidget *namer = nullptr;
  QLineEdit *speed =
      b.numberField("maxdownspeed_edit", S("Maximum download speed"), S("KB/s"), &namer);
  // This setting needs its own pair of functions because 0 in the field and 1 in memory stand for
  // the same state, which a plain number binding would not translate.
  b.bindings().custom(
      &TOptions::MaxSpeed,
      [speed](const TOptions &o) {
        // Shows 1 as 0 and other speeds unchanged, so 500 appears as 500.
        speed->setText(QString::number(o.MaxSpeed == 1 ? 0 : o.MaxSpeed));
      },
      [speed, namer](TOptions &o) {
        qint64 value = 0;
        const QString error =
            CheckNumber(OptionBindings::fieldName(namer), speed->text(), 0, fastestSpeed, value);
        // An empty error means the number was accepted. Otherwise MaxSpeed keeps its old value and
        // the text goes back to the caller.
        if (error.isEmpty()) {
          // The reverse of the loading step: 0 is stored as 1, and 500 stays 500. The cast to int
          // loses nothing, as the upper bound passed to the check is the largest int. A typed 1 is
          // stored as 1 as well and is shown as 0 the next time.
          o.MaxSpeed = value == 0 ? 1 : int(value);
        }
        return error;
      },
      speed);
  // The two timeouts and the delay between connection retries start at 1, so zero seconds is
  // outside their range.
  b.number("globalconntimeout_edit", S("Global connection timeout"), &TOptions::ConnectionTimeout,
           1, 999, S("seconds"));
  b.number("delayconnretry_edit", S("Delay between connection retries *"),
           &TOptions::ConnectionRetryDelay, 1, 999, S("seconds"));
  b.number("xpatconntimeout_edit", S("XPAT connection timeout"), &TOptions::XPATConnectionTimeout,
           1, 999, S("seconds"));
  b.beginGroup("articlenotfound_group", S("[423,430] Article not found / [502] / [499]"));
  b.number("retrycount_edit", S("Retry count"), &TOptions::RetryCount, 0, 999);
  // The upper limit of 1440 minutes is one full day. Zero is within the range here, unlike for the
  // connection delay above.
  b.number("delayretry_edit", S("Delay between retries"), &TOptions::RetryDelay, 0, 1440,
           S("minutes"));
  b.endGroup();
  b.check("connwhileidle_checkbox", S("Connected while idle *"), &TOptions::ConnectedWhileIdle);
  // The stretch comes before the footnote this time, which pushes the note to the bottom of the
  // page, away from the controls marked with an asterisk.
  b.stretch();
  b.label("conn_footnote_label",
          S("* - download threads need to be restarted (disconnect->connect)"));
}

void buildProxyPage(SetupPageBuilder &b) {
  // The values follow the member order of TProxyFields: seven names, then seven settings. A new
  // member has to be added at the same place in both calls.
  buildProxyGroup(b, S("Proxy / Firewall (nntp connections)"),
                  {"proxy_checkbox", "proxyaddress_edit", "proxyport_edit", "proxylevel_combo",
                   "proxyauth_checkbox", "proxyuser_edit", "proxypass_edit",
                   &TOptions::Proxy_enabled, &TOptions::Proxy_address, &TOptions::Proxy_port,
                   &TOptions::Proxy_level, &TOptions::Proxy_auth, &TOptions::Proxy_username,
                   &TOptions::Proxy_password},
                  {S("Socks 4"), S("Socks 4a"), S("Socks 5")});
  // The list of levels starts with HTTP, which the nntp list lacks, so the positions are shifted:
  // Socks 5 is at 2 in the nntp list and at 3 here. A level number must not be carried over from
  // one setting to the other.
  buildProxyGroup(b, S("Proxy / Firewall (http connections)"),
                  {"httpproxy_checkbox", "httpproxyaddress_edit", "httpproxyport_edit",
                   "httpproxylevel_combo", "httpproxyauth_checkbox", "httpproxyuser_edit",
                   "httpproxypass_edit", &TOptions::HTTPProxy_enabled, &TOptions::HTTPProxy_address,
                   &TOptions::HTTPProxy_port, &TOptions::HTTPProxy_level, &TOptions::HTTPProxy_auth,
                   &TOptions::HTTPProxy_username, &TOptions::HTTPProxy_password},
                  {S("HTTP"), S("Socks 4"), S("Socks 4a"), S("Socks 5")});
  b.stretch();
}

void buildMisc1Page(SetupPageBuilder &b) {
  b.beginCheckGroup("autosavequeue_checkbox", S("Autosave queue"), &TOptions::Savequeue);
  b.number("autosavequeuetime_edit", S("Autosave download queue every"), &TOptions::Savequeuetime,
           1, 999, S("minutes"));
  b.endGroup();
  // The caption ends in "every" and is completed by the minutes field after it, which has no label
  // and takes this checkbox as its namer. It is no checkable group, so unticking it does not
  // disable the field.
  b.check("ageing_checkbox", S("Age files in download queue every"), &TOptions::Ageing);
  b.number("ageingtime_edit", QString(), &TOptions::Ageingtime, 1, 999, S("minutes"));
  b.check("xpatageing_checkbox", S("Age XPAT search result files every minute"),
          &TOptions::XPATAgeing);
  b.check("promptforname_checkbox", S("Prompt for name when importing from search engines"),
          &TOptions::PromptForName);
  b.check("rlsname_checkbox", S("Release name as default in Entername dialog"),
          &TOptions::RlsNameDefault);
  b.check("caseinsensitivefilters_checkbox", S("Case insensitive subject filters"),
          &TOptions::CaseInsensitiveSubjectfilters);
  b.beginGroup("start_group", S("Start"));
  b.check("autoconnect_checkbox", S("Autopush Connect button"), &TOptions::Connect);
  b.check("autopause_checkbox", S("Autopush Pause button"), &TOptions::Pause);
  b.check("autoscheduler_checkbox", S("Autopush Scheduler button"), &TOptions::Scheduler);
  b.check("autoshutdown_checkbox", S("Autopush Shutdown button"), &TOptions::Shutdown);
  b.check("autoversion_checkbox", S("Autopush Version button"), &TOptions::Version);
  // Position 0 is no limit, and from there each step takes off ten percent: position 1 is 90%,
  // position 4 is 60%, position 9 is 10%. The share is therefore 100 minus ten times the position,
  // a rule that an entry inserted in between would break.
  b.choice("autospeedlimit_combo", S("Speed limit"),
           {S("No limit"), S("90%"), S("80%"), S("70%"), S("60%"), S("50%"), S("40%"), S("30%"),
            S("20%"), S("10%")},
           &TOptions::SpeedLimit);
  b.endGroup();
  b.beginGroup("cleanup_group", S("Cleanup"));
  b.check("cleanupqueue_checkbox", S("Download queue"), &TOptions::CleanupQueue);
  b.check("cleanuppar2_checkbox", S("Par2 list"), &TOptions::CleanupPar2);
  // Zero is in range here, while the autosave and ageing intervals on this page start at 1.
  b.number("autocleanup_edit", S("Auto cleanup every"), &TOptions::AutoCleanupTime, 0, 50000,
           S("minutes"));
  b.endGroup();
  b.stretch();
}

void buildMisc2Page(SetupPageBuilder &b) {
  b.check("newversion_checkbox", S("Check for new Zendrik version every"),
          &TOptions::CheckForNewVersion);
  // Shown in hours; a field without a number falls back to a day.
  QWidget *namer = nullptr;
  // The empty label makes the checkbox above the namer, so a message about the hours refers to the
  // version check. The checkbox has to be created first.
  QLineEdit *hours = b.numberField("newversionhours_edit", QString(), S("hours"), &namer);
  b.bindings().custom(
      &TOptions::CheckForNewVersionMinutes,
      [hours](const TOptions &o) {
        // The setting is held in minutes: 1440 is shown as 24.
        hours->setText(QString::number(o.CheckForNewVersionMinutes / 60));
      },
      [hours, namer](TOptions &o) {
        // Handled before CheckNumber, so that an empty field is not reported as an error. The
        // empty string returned means success, and 1440 minutes are the 24 hours of the fallback.
        if (hours->text().trimmed().isEmpty()) {
          o.CheckForNewVersionMinutes = 1440;
          return QString();
        }
        qint64 value = 0;
        const QString error =
            CheckNumber(OptionBindings::fieldName(namer), hours->text(), 1, 999, value);
        if (error.isEmpty()) {
          // Converts back to minutes, so 24 hours become 1440. The largest entry, 999, gives
          // 59940, well within an int. On an error the setting is not touched.
          o.CheckForNewVersionMinutes = int(value) * 60;
        }
        return error;
      },
      hours);
  b.check("statusxml_checkbox", S("Enable status in XML file"), &TOptions::StatusXML);
  b.check("keepnfo_checkbox", S("Save viewed NFO file"), &TOptions::SaveViewedNFOFile);
  b.check("preventstandby_checkbox", S("Prevent entering standby mode"), &TOptions::BlockStandby);
  b.choice("shutdown_combo", S("Shutdown method"),
           {S("Power off"), S("Hibernate"), S("Sleep"), S("Exit Zendrik")},
           &TOptions::ShutdownMethod);
  // The file field and the play button are both created before endGroup, so they are disabled
  // while the sound is off.
  b.beginCheckGroup("playsound_checkbox", S("Play sound on finished download"),
                    &TOptions::PlaySound);
  QLineEdit *sound =
      b.file("onfindownload_edit", "onfindownload_browse_button", S("Select file"),
             &TOptions::OnFinishedDownload, S("Sound files (*.wav *.ogg *.oga)"), false);
  // Created by hand and added below the file row, as file() returns only the edit and keeps its
  // row to itself.
  auto *play = new QToolButton(b.parentWidget());
  play->setObjectName(S("onfindownload_play"));
  play->setIcon(ThemeIcon(S("media-playback-start")));
  play->setText(S("Play"));
  play->setToolTip(S("Play"));
  // Reads the field at the moment of the click, so a newly chosen file can be heard before the
  // options are saved. The edit is the context object, which ends the connection when it is
  // destroyed.
  QObject::connect(play, &QToolButton::clicked, sound, [sound] { PlaySoundFile(sound->text()); });
  b.addWidget(play);
  b.endGroup();
  b.choice("decprio_combo", S("Decoder thread priority"), priorities(),
           &TOptions::DecodeThreadPriority);
  b.choice("par2prio_combo", S("Par2/Unrar thread priority"), priorities(),
           &TOptions::Par2ThreadPriority);
  b.choice("downprio_combo", S("Download thread priority"), priorities(),
           &TOptions::DownloadThreadPriority);
  // Two fields make up this setting, lines here and milliseconds below. Only this one has a label.
  b.number("decslcyclelin_edit", S("Decoder sleep cycle"), &TOptions::DecoderSleepCycleLines, 1,
           4000, S("lines"));
  // Named by the label "Decoder sleep cycle" of the field before it, because a labelled number
  // becomes the builder's last namer. Moving it away from that field would change the name used
  // for it.
  b.number("decslcycle_edit", QString(), &TOptions::DecoderSleepCycle, 0, 1000, S("ms"));
  b.stretch();
}

void buildMisc3Page(SetupPageBuilder &b) {
  b.check("clearhist_checkbox", S("Clear history on program exit"), &TOptions::ClearHistoryOnExit);
  // Only the dialogs are grouped. The two pause options further down are added after endGroup and
  // belong to the page itself.
  b.beginGroup("confirmationdialogs_group", S("Confirmation dialogs"));
  b.check("closedialog_checkbox", S("Show dialog on exit"), &TOptions::Close);
  b.check("chdownfolderdialog_checkbox", S("Show changed download folder dialog"),
          &TOptions::DownloadFolderMissing);
  b.check("delfilesdialog_checkbox", S("Show delete files dialog"), &TOptions::Delete);
  b.check("shownewversiondialog_checkbox", S("New version message"), &TOptions::NewVersion);
  b.check("deleterssfeeddialog_checkbox", S("Delete RSS feed dialog"), &TOptions::DeleteRSSFeed);
  b.endGroup();
  b.check("pause_coll_on_dmca_checkbox",
          S("Pause collection when articles were removed by usenet provider"),
          &TOptions::PauseCollonDMCA);
  b.check("pause_coll_on_unrecoverable_checkbox",
          S("Pause collection when there is not enough par2 blocks to repair"),
          &TOptions::PauseCollonUnrecoverable);
  b.stretch();
}

// Plain checkboxes without groups: none of them enables or disables another here, even where the
// captions are related, as with the two about minimizing to tray.
void buildUserInterfacePage(SetupPageBuilder &b) {
  b.check("autofocussearch_checkbox", S("Focus on search combo when switching tabs"),
          &TOptions::AutofocusSearch);
  b.check("autofocus_checkbox", S("Auto focus on main control in tabs"), &TOptions::Autofocus);
  b.check("showinfoappcaption_checkbox", S("Show ETA/speed info in applications caption"),
          &TOptions::ShowInfoInApplicationsCaption);
  b.check("showinfotaskbar_checkbox", S("Show ETA/speed info in the task list"),
          &TOptions::ShowInfoInTaskbar);
  b.check("invertinfo_checkbox", S("Invert ETA/speed and zendrik ver. info"),
          &TOptions::InvertInfo);
  b.check("invertetaspeed_checkbox", S("Invert ETA and speed"), &TOptions::InvertETASpeed);
  b.check("minimizetotray_checkbox", S("Minimize to tray"), &TOptions::MinimizeToTray);
  b.check("minimizetotrayonclose_checkbox", S("Minimize to tray on close"),
          &TOptions::MinimizeToTrayOnClose);
  b.check("alwaysshowtray_checkbox", S("Always show tray icon"), &TOptions::AlwaysShowTray);
  b.check("leftclickfromtray_checkbox", S("One click restores program from tray"),
          &TOptions::TraySingleClick);
  b.check("speedintray_checkbox", S("Display speed in tray"), &TOptions::SpeedInTray);
  b.check("trayballooncheckbox", S("Tray balloon hints on complete download/unrar"),
          &TOptions::TrayBalloon);
  b.check("rootnodessort_checkbox", S("Allow collections sort in download queue"),
          &TOptions::AllowRootnodesSort);
  b.check("autoshowconnpanel_checkbox", S("Auto Show/Hide connection panel"),
          &TOptions::AutoShowHideConnectionPanel);
  b.check("altrenamemethod_checkbox",
          S("Use dialog when renaming collection/changing download or unrar dir"),
          &TOptions::AlternateRenameMethod);
  b.check("dblclickexp_checkbox", S("Dblclick toggles expand/collapse instead of pause/unpause"),
          &TOptions::Dblclicktogglesexpcoll);
  b.check("restorezendrik_checkbox", S("Restore Zendrik on external NZB import"),
          &TOptions::RestoreZendrik);
  b.stretch();
}

void buildUserInterface2Page(SetupPageBuilder &b) {
  b.check("taskiconchange_checkbox", S("Keep the window icon during repairing/unraring"),
          &TOptions::TaskIconChange);
  b.check("progresstaskbar_checkbox",
          S("Show the current collection's progress on the launcher (dock)"),
          &TOptions::ShowProgressTaskbar);
  // The captions of these two combo boxes read as one sentence, so they have to stay next to each
  // other in this order.
  b.choice("dq_sizemodecombo", S("Display download queue NZB size in"),
           {S("KB"), S("MB"), S("GB"), S("TB"), S("Dyn")}, &TOptions::DownloadQueueNZBSizeMode);
  // The entries match their positions, 0 to 2, so the text and the index give the same number of
  // decimals. That holds only as long as the list starts at 0 without gaps.
  b.choice("dq_sizedecimalcombo", S("with decimal places"), {S("0"), S("1"), S("2")},
           &TOptions::DownloadQueueNZBSizeDecimal);
  // Both limits on this page accept 0 to 1000 and are shown without a unit.
  b.number("global_search_history_limit_edit", S("Global search history limit"),
           &TOptions::GlobalSearchHistoryLimit, 0, 1000);
  b.number("global_dropdown_limit_edit", S("Global dropdown limit"), &TOptions::GlobalDropdownLimit,
           0, 1000);
  b.stretch();
}
