// The pages about folders, imports and post-processing.
#include "foundation/Options.h"
#include "setup/ui/SetupPageBuilder.h"
#include "setup/ui/SetupPages.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

// Works on string literals only, as QStringLiteral builds the string data at compile time.
#define S QStringLiteral

// Both folder fields sit in groups of their own because a folder field has no label and is named
// by the group around it. Sharing one group would give two fields the same name.
void buildDownloadPage(SetupPageBuilder &b) {
  b.beginGroup("tempfolder_group", S("Temporary folder"));
  b.folder("tempfolderedit", "tempfolder_browse_button", &TOptions::TempDir,
           LangConst::str_seltempfolder);
  b.endGroup();
  b.beginGroup("defdownload_group", S("Default download folder"));
  b.folder("defdownloadedit", "downfolder_browse_button", &TOptions::DownloadDir,
           LangConst::str_seldownfolder);
  // Made by hand because the builder has no method for push buttons. It belongs to no setting, so
  // it is not bound. parentWidget() has to be asked before endGroup, while it still returns the
  // download folder group.
  auto *categories = new QPushButton(S("Categories..."), b.parentWidget());
  categories->setObjectName(S("Categories_button"));
  b.addWidget(categories);
  b.check("folderongroup_checkbox", S("Create subfolders based on group name"),
          &TOptions::BasedOnGroupName);
  b.check("folderonNZB_checkbox", S("Create subfolders based on NZB/root node name"),
          &TOptions::BasedOnNZBName);
  b.endGroup();
  // From here on the group is closed, so the remaining controls go straight into the page's own
  // layout.
  b.check("lowercaseok_checkbox", S("Lowercase OK files"), &TOptions::LowercaseOKfile);
  b.check("uppercasecorrupt_checkbox", S("Uppercase corrupted files"),
          &TOptions::Uppercasebrokenfile);
  b.check("coroffset_checkbox",
          S("When incomplete, position parts on correct position in file (yenc only)"),
          &TOptions::CorrectPartOffset);
  b.check("skipfile_checkbox", S("Skip if file is already downloaded"),
          &TOptions::SkipFileIfExists);
  b.check("pauserepair_checkbox", S("Pause downloading while repairing"),
          &TOptions::PauseWhileRepairing);
  b.check("pauseunrar_checkbox", S("Pause downloading while unraring"),
          &TOptions::PauseWhileUnraring);
  // No unit is passed, so the row ends after the field and no "_unit" label is created.
  b.number("maxpathlength_edit", S("Maximal download path length"), &TOptions::Max_Path_Length, 0,
           10000);
  // The stretch comes last and takes the height left over, which holds the controls at the top of
  // the page. Anything added after it would land at the bottom edge.
  b.stretch();
}

void buildDownload2Page(SetupPageBuilder &b) {
  b.beginGroup("pausedownloading_group", S("Pause downloading"));
  // The scale is left at its default of 1, so the setting is kept in the same unit the field
  // shows.
  b.number("freespace_edit", S("If free space on destination drive gets below"),
           &TOptions::LowFreeSpace, 0, 10000000, S("MB"));
  b.endGroup();
  b.beginGroup("downloadedarticles_group", S("Downloaded articles"));
  b.number("dhist_edit", S("Keep download history for last"), &TOptions::DownloadHistoryDays, 0,
           1000, S("days"));
  b.check("dhist_paused_checkbox", S("Import already downloaded as paused"),
          &TOptions::ImportAlreadyDownloadedAsPaused);
  b.endGroup();
  b.beginGroup("articlecaching_group", S("Article caching"));
  // The field counts in MB and the scale of 1000000 links it to a setting in bytes. At the upper
  // limit, 2000 times 1000000 is 2000000000, which still fits a signed 32-bit int (2147483647). A
  // higher limit has to be checked against the type of the setting.
  b.number("cachesize_edit", S("Maximum memory cache size"), &TOptions::ArticleCacheSize, 0, 2000,
           S("MB"), 1000000);
  // The lower limit is 1 here, while the cache size above may be 0.
  b.number("cachetime_edit", S("Remove articles stored in cache for more then"),
           &TOptions::CacheCleanupTime, 1, 60, S("minutes"));
  b.endGroup();
  b.stretch();
}

void buildNzbPage(SetupPageBuilder &b) {
  b.beginGroup("defnzb_group", S("Default NZB folder"));
  b.folder("defnzbedit", "defnzbfolder_browse_button", &TOptions::NZBDir,
           LangConst::str_selnzbfolder);
  b.endGroup();
  b.check("regnzbext_checkbox", S("Register NZB extension to Zendrik"),
          &TOptions::RegisterNZBextension);
  b.check("nzbextpaused_checkbox", S("Import as paused on dbl click"),
          &TOptions::DblClickNZBPaused);
  // The returned group is kept because the folder field below needs to ask for its tick.
  QGroupBox *monitor =
      b.beginCheckGroup("autonzbimport_checkbox", S("Autoimport NZB files from folder"),
                        &TOptions::MonitorFolderForNZBfiles);
  // The lambda reads the tick box when it is called, not when the page is built, so it follows
  // what the user has just chosen rather than the stored setting. It holds a bare pointer to the
  // group, which must still exist whenever the binding calls it.
  b.folder("nzbmonitorfolder_edit", "autonzbimport_browse_button", &TOptions::MonitorFolder,
           LangConst::str_selautonzbfolder, [monitor] { return monitor->isChecked(); });
  // Placed before endGroup, so that it is greyed out together with the folder while autoimport is
  // off.
  b.check("autoimportpaused_checkbox", S("Paused"), &TOptions::MonitorFolderForNZBfilesPaused);
  b.endGroup();
  b.check("newzbindelete_checkbox", S("Delete newzbin msgid part from NZB name"),
          &TOptions::NewzbinMsgIdDelete);
  b.check("underscorereplace_checkbox", S("Replace underscore with space when importing NZB"),
          &TOptions::UnderscoreReplace);
  b.check("deletenzb_checkbox", S("Delete NZB file after importing"),
          &TOptions::DeleteNZBAfterImport);
  b.check("importprefix_checkbox", S("Add IMPORT prefix to NZB after importing"),
          &TOptions::RenameNZBAfterImport);
  b.check("mergenzb_checkbox", S("Merge collections with same name on import"),
          &TOptions::MergeNZB);
  b.check("movesmallpar2_checkbox", S("Move small par2 file in front of the queue"),
          &TOptions::MoveSmallPar2FileAhead);
  b.check("movenfo_checkbox", S("Move .nfo file in front of the queue"),
          &TOptions::MoveNFOFileAhead);
  b.check("movesfv_checkbox", S("Move .sfv file in front of the queue"),
          &TOptions::MoveSFVFileAhead);
  b.check("sortnzb_checkbox", S("Sort by subject while importing"),
          &TOptions::SortNZBWhileImporting);
  b.check("sortrars_checkbox", S("Sort rars while importing"), &TOptions::SortRARsWhileImporting);
  b.check("addtotop_checkbox", S("Always add to top"), &TOptions::AddNZBToTop);
  b.stretch();
}

void buildNzb2Page(SetupPageBuilder &b) {
  b.beginGroup("importpaused_group", S("Import as paused"));
  b.check("pausedsmallpar2_checkbox", S("small par2 file"), &TOptions::PauseSmallPar2File);
  b.check("pausedsamplepar2_checkbox", S("sample.par2 file"), &TOptions::PauseSamplePar2);
  // The caption runs on into the size field that follows. The checkbox becomes the builder's last
  // namer, and the empty label below makes the number field use it.
  b.check("pausedpar2rec_checkbox", S("par2 recovery files if size is larger then"),
          &TOptions::PausePar2RecoveryFiles);
  // Has to stay directly after its checkbox. If another checkbox or labelled number came between
  // them, the size would be named by that control instead.
  b.number("par2recsizeedit", QString(), &TOptions::PausePar2RecoveryFilesSize, 0, 200000000,
           S("bytes"));
  b.check("pausedsamples_checkbox", S("sample files"), &TOptions::PauseSampleFiles);
  b.check("pausednzb_checkbox", S("nzb files"), &TOptions::PauseNZBFiles);
  b.check("pausednfo_checkbox", S("nfo files"), &TOptions::PauseNFOFiles);
  b.check("pausedsrr_checkbox", S("srr files"), &TOptions::PauseSRRFiles);
  b.endGroup();
  b.beginGroup("defexecutecom_group", S("Default execute command"));
  // The last argument asks for quotes around the chosen path, since this setting is a command line
  // and not a bare path. The empty filter sets no restriction on the files offered.
  b.file("defexecutecom_edit", "defexecutecom_browse_button", S("Select command"),
         &TOptions::DefaultExecuteCommand, QString(), true);
  b.endGroup();
  b.stretch();
}

// Two checkable groups are nested here. Unticking PAR2 checking disables the repairing group with
// everything in it, but the inner tick keeps its state and is still there when checking is turned
// on again.
void buildPar2Page(SetupPageBuilder &b) {
  b.beginCheckGroup("par2_par2checkingcheckbox", S("PAR2 checking"), &TOptions::PAR2checking);
  b.check("par2_par2deletesmallcheckbox", S("Delete par2 files if all ok"),
          &TOptions::DeleteSmallPAR2file);
  // Opened while the checking group is still open, which is what puts repairing inside it.
  b.beginCheckGroup("par2_par2repairingcheckbox", S("PAR2 repairing"), &TOptions::PAR2Repairing);
  b.check("par2_par2cleanupcheckbox", S("Cleanup after PAR2 repair"),
          &TOptions::CleanupAfterPAR2Repairing);
  // Closes the repairing group; the next call closes the checking group. With one of them missing,
  // the groups that follow would end up inside PAR2 checking.
  b.endGroup();
  b.endGroup();
  // Stands beside the checking group and not inside it, so it stays usable when checking is off.
  b.beginCheckGroup("par2_par2saveinfocheckbox", S("Save PAR2 tab info on exit"),
                    &TOptions::SavePAR2info);
  b.check("par2_recheckonstartcheckbox", S("Recheck all PAR2 sets on start"),
          &TOptions::RecheckPAR2AfterStart);
  b.endGroup();
  b.beginGroup("unimportantpar2files_group", S("Unimportant files in PAR2 set"));
  // The names are for the list, its edit field and the prefix, in that order. All three are plain
  // strings, so a swap would compile without a warning.
  b.masks("unimportantpar2files_checklistbox", "unimportantpar2files_edit", "unimportantpar2files",
          &TOptions::UnImportantPAR2Files);
  b.endGroup();
  b.stretch();
}

void buildUnrarPage(SetupPageBuilder &b) {
  // An ordinary checkbox and not a checkable group, so unticking it does not grey out the options
  // below.
  b.check("unrar_autounrarcheckbox", S("Autounrar"), &TOptions::AutoUnrar);
  b.check("unrar_subfolderGroupnamecheckbox", S("Create subfolder based on group name"),
          &TOptions::CreateDirGroupName);
  b.check("unrar_subfolderNZBnamecheckbox", S("Create subfolder based on NZB name"),
          &TOptions::CreateDirNZBName);
  b.check("unrar_subfolderarchnamecheckbox", S("Create subfolder based on archive name"),
          &TOptions::CreateDirArchiveName);
  b.check("unrar_overwrite_checkbox", S("Overwrite existing files"),
          &TOptions::OverwriteExistingFiles);
  b.check("unrar_rename_checkbox", S("Rename instead of overwrite/skip existing files"),
          &TOptions::RenameExistingFiles);
  // Kept for the same reason as the monitor group on the NZB page: the folder's callback asks
  // whether it is ticked.
  QGroupBox *other = b.beginCheckGroup("unrar_todifdircheckbox", S("Unrar to a different folder"),
                                       &TOptions::UnrarToDifferentDir);
  // The callback returns false while the group is unticked, which tells the binding that the
  // folder is not needed then.
  b.folder("unrar_difdiredit", "unrar_difdir_browse_button", &TOptions::UnrarDifferentDir,
           LangConst::str_selunrarfolder, [other] { return other->isChecked(); });
  b.endGroup();
  b.beginGroup("movetounrarfolder_group", S("Move to unrar folder"));
  b.masks("movetounrarfolder_checkListBox", "movetounrarfolderfilemask_edit", "movetounrarfolder",
          &TOptions::MoveFilesToUnrarDir);
  b.endGroup();
  // One group holds the mask list and two checkboxes. The masks and the checkboxes are bound to
  // separate settings.
  b.beginGroup("deleteafterunraring_group", S("Delete after unraring/joining"));
  b.masks("deleteafterunraring_checkListbox", "deleteafterunraringfilemask_edit",
          "deleteafterunraring", &TOptions::DeleteFilesAfterUnrar);
  b.check("unrar_deletearchcheckbox", S("Delete archives"), &TOptions::DeleteUnraredFiles);
  b.check("unrar_deletefolder_checkbox", S("Delete empty folder"), &TOptions::DeleteEmptyFolder);
  b.endGroup();
  b.stretch();
}

void buildNzbPlayPage(SetupPageBuilder &b) {
  // beginGroup returns the group, which allows the tooltip to be set on the whole box and not only
  // on the edit field.
  QGroupBox *player = b.beginGroup("playerexe_group", S("Video player program"));
  player->setToolTip(S("Leave empty to use system defaults"));
  // Here the path is entered without quotes, unlike the default execute command, because the
  // setting holds only a path. The pattern in the filter matches any file name, as programs need
  // no extension on many platforms.
  b.file("playerexeedit", "playerexe_browse_button", S("Select exe file"),
         &TOptions::PathToPlayerExe, S("Programs (*)"), false);
  b.endGroup();
  b.check("nzbplayerdeleterarscheckbox", S("Delete rars after successful extracting"),
          &TOptions::DeleteRarsAfterExtract);
  b.stretch();
}
