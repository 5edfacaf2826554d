// The translatable strings: key and built-in English value, in table order.
// Included by LangConsts.h and LangConsts.cpp with ZENDRIK_LANG_CONST defined.
// Keys are looked up in the [constants] section of the language files.

// Options dialog: page tree
ZENDRIK_LANG_CONST(setuptree_connection, "Connection")
ZENDRIK_LANG_CONST(setuptree_download, "Download")
ZENDRIK_LANG_CONST(setuptree_download2, "Download #2")
ZENDRIK_LANG_CONST(setuptree_Log, "Log")
ZENDRIK_LANG_CONST(setuptree_miscellaneous, "Miscellaneous")
ZENDRIK_LANG_CONST(setuptree_miscellaneous2, "Miscellaneous #2")
ZENDRIK_LANG_CONST(setuptree_miscellaneous3, "Miscellaneous #3")
ZENDRIK_LANG_CONST(setuptree_nzb, "NZB")
ZENDRIK_LANG_CONST(setuptree_nzb2, "NZB #2")
ZENDRIK_LANG_CONST(setuptree_nzbplay, "NZB Play")
ZENDRIK_LANG_CONST(setuptree_par2, "Par2")
ZENDRIK_LANG_CONST(setuptree_proxy, "Proxy")
ZENDRIK_LANG_CONST(setuptree_scheduler, "Scheduler")
ZENDRIK_LANG_CONST(setuptree_servers, "Servers")
ZENDRIK_LANG_CONST(setuptree_unrar, "Unrar")
ZENDRIK_LANG_CONST(setuptree_userinterface, "User interface")
ZENDRIK_LANG_CONST(setuptree_userinterface2, "User interface #2")

// Options dialog
ZENDRIK_LANG_CONST(setup_pagename_label, "%s option")
ZENDRIK_LANG_CONST(setup_defdisplaylimit, "Day of the week From-To - Limit")
ZENDRIK_LANG_CONST(setup_nodownloading, "No downloading")
ZENDRIK_LANG_CONST(setup_nolimit, "No limit")
ZENDRIK_LANG_CONST(setup_days_monday, "Monday")
ZENDRIK_LANG_CONST(setup_days_tuesday, "Tuesday")
ZENDRIK_LANG_CONST(setup_days_wednesday, "Wednesday")
ZENDRIK_LANG_CONST(setup_days_thursday, "Thursday")
ZENDRIK_LANG_CONST(setup_days_friday, "Friday")
ZENDRIK_LANG_CONST(setup_days_saturday, "Saturday")
ZENDRIK_LANG_CONST(setup_days_sunday, "Sunday")
ZENDRIK_LANG_CONST(setup_errormsg_number, "%s: enter a whole number from %s to %s.")
ZENDRIK_LANG_CONST(setup_errormsg_folder, "%s: the folder %s cannot be created.")
ZENDRIK_LANG_CONST(setup_errormsg_save, "The settings could not be saved: %s")
ZENDRIK_LANG_CONST(setup_newserver, "New server")

// General texts
ZENDRIK_LANG_CONST(str_unknown, "Unknown")
ZENDRIK_LANG_CONST(str_freespacedown, " Free: %s GB")
ZENDRIK_LANG_CONST(str_freespaceunrar, " Free: %s GB")
ZENDRIK_LANG_CONST(str_search, "Search")
ZENDRIK_LANG_CONST(str_refresh, "Refresh")
ZENDRIK_LANG_CONST(str_version, "Version?")
ZENDRIK_LANG_CONST(str_current, "Current")
ZENDRIK_LANG_CONST(str_error, "Error!")
ZENDRIK_LANG_CONST(str_noresults, "No results")
ZENDRIK_LANG_CONST(str_aborted, "Aborted!")
ZENDRIK_LANG_CONST(str_errorduringtransfer, "Error during transfer!")
ZENDRIK_LANG_CONST(str_errorparsingresults, "Error parsing results!")
ZENDRIK_LANG_CONST(str_seldownfolder, "Select download folder")
ZENDRIK_LANG_CONST(str_selunrarfolder, "Select unrar folder")
ZENDRIK_LANG_CONST(str_seltempfolder, "Select temporary folder")
ZENDRIK_LANG_CONST(str_selnzbfolder, "Select NZB folder")
ZENDRIK_LANG_CONST(str_selautonzbfolder, "Select AutoNZB folder")
ZENDRIK_LANG_CONST(str_download_complete, "Download complete")
ZENDRIK_LANG_CONST(str_decoding, "Decoding")
ZENDRIK_LANG_CONST(str_decode_failed, "Decoding failed")
ZENDRIK_LANG_CONST(str_yes, "Yes")
ZENDRIK_LANG_CONST(str_no, "No")
ZENDRIK_LANG_CONST(str_queued, "Queued")
ZENDRIK_LANG_CONST(str_downloaded, "Downloaded")
ZENDRIK_LANG_CONST(str_incomplete, "Incomplete")
ZENDRIK_LANG_CONST(str_ok, "OK")
ZENDRIK_LANG_CONST(str_page_nr_of_nr, "Page %s of %s")
ZENDRIK_LANG_CONST(str_unraring, "Unraring")
ZENDRIK_LANG_CONST(str_repairing, "Repairing")
ZENDRIK_LANG_CONST(str_allgroup, "all groups")
ZENDRIK_LANG_CONST(str_edit_undo, "Undo")
ZENDRIK_LANG_CONST(str_edit_copy, "Copy")
ZENDRIK_LANG_CONST(str_edit_cut, "Cut")
ZENDRIK_LANG_CONST(str_edit_redo, "Redo")
ZENDRIK_LANG_CONST(str_edit_copylink, "Copy Link Location")
ZENDRIK_LANG_CONST(str_edit_paste, "Paste")
ZENDRIK_LANG_CONST(str_edit_delete, "Delete")
ZENDRIK_LANG_CONST(str_edit_selectall, "Select All")
ZENDRIK_LANG_CONST(str_warning_dialog_caption, "Warning")
ZENDRIK_LANG_CONST(str_error_dialog_caption, "Error")
ZENDRIK_LANG_CONST(str_information_dialog_caption, "Information")
ZENDRIK_LANG_CONST(str_confirm_dialog_caption, "Confirm")
ZENDRIK_LANG_CONST(str_dialog_notagain, "Do not display this message again")
ZENDRIK_LANG_CONST(str_pausefor_caption, "Pause for")
ZENDRIK_LANG_CONST(str_pausefor_minutes, "Minutes")
ZENDRIK_LANG_CONST(str_pausefor_menuitem_caption, "Pause for %smin")
ZENDRIK_LANG_CONST(str_pausefor_tray_menuitem_caption, "%smin")
ZENDRIK_LANG_CONST(str_items_selected, "%s items selected")
ZENDRIK_LANG_CONST(str_separate_dwnlds_on, "Separate dwnlds on")
ZENDRIK_LANG_CONST(str_separate_dwnlds_off, "Separate dwnlds off")
ZENDRIK_LANG_CONST(str_dlg_btn_ok, "OK")
ZENDRIK_LANG_CONST(str_dlg_btn_cancel, "Cancel")
ZENDRIK_LANG_CONST(str_dlg_btn_yes, "&Yes")
ZENDRIK_LANG_CONST(str_dlg_btn_no, "&No")
ZENDRIK_LANG_CONST(str_dlg_btn_close, "Close")
ZENDRIK_LANG_CONST(str_dlg_btn_abort, "&Abort")
ZENDRIK_LANG_CONST(str_dlg_btn_retry, "&Retry")
ZENDRIK_LANG_CONST(str_dlg_btn_ignore, "&Ignore")
ZENDRIK_LANG_CONST(str_dlg_btn_all, "&All")
ZENDRIK_LANG_CONST(str_dlg_btn_notoall, "N&oToAll")
ZENDRIK_LANG_CONST(str_dlg_btn_yestoall, "&YesToAll")
ZENDRIK_LANG_CONST(str_dlg_btn_help, "&Help")
ZENDRIK_LANG_CONST(str_dlg_btn_open, "&Open")
ZENDRIK_LANG_CONST(str_dlg_btn_save, "&Save")
ZENDRIK_LANG_CONST(str_fontdlg_color, "Color:")
ZENDRIK_LANG_CONST(str_fontdlg_name, "Name:")
ZENDRIK_LANG_CONST(str_fontdlg_size, "Size:")
ZENDRIK_LANG_CONST(str_fontdlg_height, "Height:")
ZENDRIK_LANG_CONST(str_fontdlg_example, "Example:")
ZENDRIK_LANG_CONST(str_fontdlg_style, "Style:")
ZENDRIK_LANG_CONST(str_fontdlg_script, "Script:")
ZENDRIK_LANG_CONST(str_fontdlg_caption, "Font")
ZENDRIK_LANG_CONST(str_app_caption_paused, "Paused")
ZENDRIK_LANG_CONST(str_speedlimit_kbs, "%s KB/s")
ZENDRIK_LANG_CONST(str_speed_caption1, "%s KB/s")
ZENDRIK_LANG_CONST(str_speed_caption2, "%s MB/s")
ZENDRIK_LANG_CONST(str_speed_caption3, "%s Kb/s")
ZENDRIK_LANG_CONST(str_speed_caption4, "%s Mb/s")
ZENDRIK_LANG_CONST(str_msb_speed_caption, "%s")
ZENDRIK_LANG_CONST(str_bytes_caption1, "%s KB")
ZENDRIK_LANG_CONST(str_bytes_caption2, "%s MB")
ZENDRIK_LANG_CONST(str_bytes_caption3, "%s GB")
ZENDRIK_LANG_CONST(str_bytes_caption4, "%s TB")
ZENDRIK_LANG_CONST(str_msb_transfered_caption, "%s")
ZENDRIK_LANG_CONST(str_msb_queue_caption, "%s")
ZENDRIK_LANG_CONST(str_datetime_days, "d")
ZENDRIK_LANG_CONST(str_datetime_hours, "h")
ZENDRIK_LANG_CONST(str_datetime_minutes, "m")
ZENDRIK_LANG_CONST(str_datetime_seconds, "s")
ZENDRIK_LANG_CONST(str_msb_eta_caption, "%s")
ZENDRIK_LANG_CONST(str_omg_noapi, "No API key set for this search service.")
ZENDRIK_LANG_CONST(str_omg_wrongapi, "The search service refused the API key.")
ZENDRIK_LANG_CONST(str_omg_nritems, "%s items found")
ZENDRIK_LANG_CONST(str_omg_nfonotavail, "NFO not available.")

// Statistics window
ZENDRIK_LANG_CONST(stats_errormsg1,
                   "Error while processing statistics.\r\nContact the author regarding this bug!")
ZENDRIK_LANG_CONST(stats_curr_uptime, "Current session uptime: %s")
ZENDRIK_LANG_CONST(stats_curr_transfer, "Current session transfer: %s")
ZENDRIK_LANG_CONST(stats_curr_coll_downloaded, "Current session collections downloaded: %s")
ZENDRIK_LANG_CONST(stats_curr_rss_allowed, "Current session number of RSS allowed items: %s")
ZENDRIK_LANG_CONST(stats_curr_rss_denied, "Current session number of RSS denied items: %s")
ZENDRIK_LANG_CONST(stats_total_startups, "Total Zendrik startups: %s")
ZENDRIK_LANG_CONST(stats_total_uptime, "Total Zendrik uptime: %s")
ZENDRIK_LANG_CONST(stats_total_transfer, "Total transfer: %s")
ZENDRIK_LANG_CONST(stats_total_coll_downloaded, "Total collections downloaded: %s")
ZENDRIK_LANG_CONST(stats_total_rss_allowed, "Total number of RSS allowed items: %s")
ZENDRIK_LANG_CONST(stats_total_rss_denied, "Total number of RSS denied items: %s")
ZENDRIK_LANG_CONST(stats_longest_uptime, "Longest Zendrik uptime: %s")
ZENDRIK_LANG_CONST(stats_longest_start, " session start: %s")
ZENDRIK_LANG_CONST(stats_longest_end, " session end: %s")
ZENDRIK_LANG_CONST(stats_deletehistory, "Do you really want to clear download history?")
ZENDRIK_LANG_CONST(stats_browsing, "Browsing...")
ZENDRIK_LANG_CONST(stats_searching, "Searching...")

// Shutdown countdown
ZENDRIK_LANG_CONST(shutdown_shutdown_caption, "Shutting down computer...")
ZENDRIK_LANG_CONST(shutdown_sleep_caption, "Going into sleep mode...")
ZENDRIK_LANG_CONST(shutdown_shutdown_message,
                   "Zendrik is shutting down computer. You have 15 seconds to abort.")
ZENDRIK_LANG_CONST(shutdown_sleep_message,
                   "Zendrik is putting computer in sleep(hibernate) mode. You have 15 seconds to "
                   "abort.")
ZENDRIK_LANG_CONST(shutdown_abort, "Abort")

// Name dialog
ZENDRIK_LANG_CONST(entername_seldownfolder, "Select download folder")
ZENDRIK_LANG_CONST(entername_selunrarfolder, "Select unrar folder")

// RSS setup and feed tabs
ZENDRIK_LANG_CONST(setuprss_errormsg1,
                   "Error while writing RSS data.\r\nContact the author regarding this bug!")
ZENDRIK_LANG_CONST(setuprss_errormsg2,
                   "Error while reading RSS data.\r\nContact the author regarding this bug!")
ZENDRIK_LANG_CONST(setuprss_deletefeed, "Delete RSS feed from the list?")
ZENDRIK_LANG_CONST(rssform_filterhelp_title, "Filter help")
ZENDRIK_LANG_CONST(
    rssform_filterhelp_text,
    "To use RSS autodownload feature you should setup filters first. Filters are in following "
    "format:\r\n"
    "\r\n"
    "wildcard_string_to_search_for | A(F)(P)(R)  (| download_dir)(| unrar_dir )(| Execute "
    "command)\r\n"
    "wildcard_string_to_search_for | D\r\n"
    "\r\n"
    "Sections in () are optional.\r\n"
    "A - accept\r\n"
    "D - deny\r\n"
    "F - add matched collection as first\r\n"
    "P - add matched collection as paused\r\n"
    "R - try to guess collection name\r\n"
    "\r\n"
    "By default all is Denied. Each new item of RSS list goes to checking against filters.\r\n"
    "Last filter to match that item is the one that decides if that item should be downloaded or "
    "not.\r\n"
    "New item is item that is not already in list.\r\n"
    "\r\n"
    "Some examples:\r\n"
    "sausage* | A\r\n"
    "23andhalf.* | A\r\n"
    "23andhalf.*hr.hdtv* | D\r\n"
    "\r\n"
    "In this example every new item that starts with \"sausage\" will be downloaded, every new "
    "item that starts\r\n"
    "with \"23andhalf.\" will be downloaded except the one that has \"hr.hdtv\" in it.\r\n"
    "Before enabling the timer you should refresh the list first, so that all items currently "
    "in\r\n"
    "the list program sees as old items.\r\n"
    "\r\n"
    "Use \";\" to comment whole line or just the part of the line:\r\n"
    ";this_is_comment_line\r\n"
    "sausage*king* | A ;this_part_of_the_line_is_comment")
// Problems of the RSS feeds (%1, %2: what they concern)
ZENDRIK_LANG_CONST(rss_refresh_failed, "Refresh failed: %1 (%2)")
ZENDRIK_LANG_CONST(rss_feed_unreadable, "Cannot read the feed %1: %2")
ZENDRIK_LANG_CONST(rss_no_nzb_link, "%1: the feed gives no NZB link for this item")
ZENDRIK_LANG_CONST(rss_nzb_folder_unwritable, "Cannot write into the NZB folder %1")
ZENDRIK_LANG_CONST(rss_nzb_not_saved, "Cannot save %1: %2")
ZENDRIK_LANG_CONST(rss_not_an_nzb, "The answer is no NZB file (%1 bytes)")
ZENDRIK_LANG_CONST(rss_nzb_not_renamed, "Cannot rename %1")
ZENDRIK_LANG_CONST(rss_archive_without_nzb, "The archive %1 holds no NZB file")
ZENDRIK_LANG_CONST(rss_not_web_address, "Not a web address: %1")
ZENDRIK_LANG_CONST(rss_too_many_relocations, "More than %1 relocations")
ZENDRIK_LANG_CONST(rss_relocation_refused, "Relocation to a non-web address")
ZENDRIK_LANG_CONST(rss_answer_too_large, "Answer larger than %1 bytes")
ZENDRIK_LANG_CONST(rss_http_status, "HTTP status %1")
// A network failure's reason in the window, where Qt has no translation of its own
ZENDRIK_LANG_CONST(net_host_not_found, "Host %1 not found")
ZENDRIK_LANG_CONST(net_host_unknown, "Host not found")
ZENDRIK_LANG_CONST(net_connection_refused, "Connection refused")
ZENDRIK_LANG_CONST(net_connection_closed, "Connection closed")
ZENDRIK_LANG_CONST(net_tls_failed, "Secure connection (TLS) failed")
ZENDRIK_LANG_CONST(net_redirects, "Redirected too often or to an insecure address")
ZENDRIK_LANG_CONST(net_login_needed, "Login required")
ZENDRIK_LANG_CONST(net_timed_out, "Timed out")
ZENDRIK_LANG_CONST(net_unreachable, "Network unreachable")
ZENDRIK_LANG_CONST(net_canceled, "Canceled")
ZENDRIK_LANG_CONST(net_server_replied, "Error transferring %1 - server replied: %2")
ZENDRIK_LANG_CONST(net_failed, "Network error (%1)")
ZENDRIK_LANG_CONST(rss_too_many_items, "more than %1 items")
ZENDRIK_LANG_CONST(rss_feed_needs_name, "A feed needs a name.")

// Categories dialog
ZENDRIK_LANG_CONST(categories_seldownfolder, "Select download folder")
ZENDRIK_LANG_CONST(categories_selunrarfolder, "Select unrar folder")
ZENDRIK_LANG_CONST(categories_errormsg1, "Invalid RegEx expression!")
ZENDRIK_LANG_CONST(categories_default, "Default")

// Login check of the server settings
ZENDRIK_LANG_CONST(auth_switch_to_another_server,
                   "Login failed. Switch to another server or check the server settings.")
ZENDRIK_LANG_CONST(auth_press_check_button, "Press the Check button to test the login.")
ZENDRIK_LANG_CONST(auth_check_user_pass, "Please check your username and password.")

// Main window
ZENDRIK_LANG_CONST(
    main_errormsg1,
    "Error while working with misc. stat DB.\r\nContact the author regarding this bug!")
ZENDRIK_LANG_CONST(
    main_errormsg2,
    "Error while initializing misc. stat DB.\r\nContact the author regarding this bug!")
ZENDRIK_LANG_CONST(
    main_errormsg3,
    "Error while initializing speed&&quota history DB.\r\nContact the author regarding this bug!")
ZENDRIK_LANG_CONST(
    main_errormsg4,
    "Error while initializing download history DB.\r\nContact the author regarding this bug!")
ZENDRIK_LANG_CONST(main_errormsg5, "Error while converting old RSS data to a new database "
                                   "format.\r\nContact the author regarding this bug!")
ZENDRIK_LANG_CONST(main_errormsg6, "File par2.exe could not be deployed. Repairing disabled.")
ZENDRIK_LANG_CONST(main_errormsg7,
                   "Download path of the collection:\r\n%s\r\nis longer then defined maximal path "
                   "length. Collection was paused. Before unpausing, please correct download path "
                   "first!")
ZENDRIK_LANG_CONST(main_errormsg8,
                   "Previous download folder doesnt exist anymore.\r\nDownload folder set to %s")
ZENDRIK_LANG_CONST(main_errormsg9, "Error while reading the download history.")
ZENDRIK_LANG_CONST(main_errormsg10,
                   "%s\r\n\r\nCollection is beeing paused cause it is damaged and there are not "
                   "enough par2 blocks to repair it.")
ZENDRIK_LANG_CONST(main_deletefiles, "Delete files(s) from download queue?")
ZENDRIK_LANG_CONST(main_importpar2files, "Import PAR2 file(s)")
ZENDRIK_LANG_CONST(main_savenzbfile, "Save NZB file")
ZENDRIK_LANG_CONST(main_closezendrik_text, "Do you really want to close Zendrik?")
ZENDRIK_LANG_CONST(main_closezendrik_caption, "Close application?")
ZENDRIK_LANG_CONST(main_importnzbfiles, "Import NZB file(s)")
ZENDRIK_LANG_CONST(main_enterunrarpass_caption, "Enter password")
ZENDRIK_LANG_CONST(main_enterunrarpass_text, "Password")
ZENDRIK_LANG_CONST(main_newversion_caption,
                   "Zendrik %s released.\r\nYou can grab it via Holvane website.")
ZENDRIK_LANG_CONST(main_newversion_text, "New version")

// Skin chooser
ZENDRIK_LANG_CONST(skin_caption, "Select skin")
ZENDRIK_LANG_CONST(skin_preview, "Preview")
ZENDRIK_LANG_CONST(skin_button_caption, "Button")

// Server wizard
ZENDRIK_LANG_CONST(swiz_aok, "Everything looks good")
ZENDRIK_LANG_CONST(swiz_no_volume, "You have spent your download volume. Please get more "
                                   "quota for your account via")
ZENDRIK_LANG_CONST(swiz_server_not_responding, "Server not responding. Please try again.")
ZENDRIK_LANG_CONST(swiz_unable_to_connect, "Unable to connect. Please try again.")
ZENDRIK_LANG_CONST(swiz_unable_to_auth, "Unable to authenticate. Wrong username or password.")
ZENDRIK_LANG_CONST(swiz_no_username, "No username. Please enter username.")
ZENDRIK_LANG_CONST(swiz_no_pass, "No password. Please enter password.")
ZENDRIK_LANG_CONST(swiz_checking_up, "Checking username/password...")
ZENDRIK_LANG_CONST(swiz_no_volume_tail, "user portal.")
ZENDRIK_LANG_CONST(swiz_not_written, "The server list could not be written:")
ZENDRIK_LANG_CONST(main_noservers,
                   "Not connected: no enabled news server with connections is set "
                   "up. Add one on the Servers page of Setup or run the server wizard.")

// Provider account
ZENDRIK_LANG_CONST(hov_low_quota, "Your download quota is less then 10GB!")
ZENDRIK_LANG_CONST(hov_download_quota, " Download quota: %s GB")
ZENDRIK_LANG_CONST(hov_1200d_age,
                   "Age of the collection:\r\n%s\r\nis older then 1200 days!\r\nYou will not be "
                   "refunded for unsuccessful download.")
ZENDRIK_LANG_CONST(hov_no_par2,
                   "Collection:\r\n%s\r\ndoes not have PAR2 data!\r\nYou will not be refunded for "
                   "unsuccessful download.")
ZENDRIK_LANG_CONST(hov_incomplete,
                   "Collection:\r\n%s\r\nis incomplete and appears not to have enough PAR2 "
                   "data!\r\nYou will not be refunded for unsuccessful download.")
ZENDRIK_LANG_CONST(hov_no_quota_for_download,
                   "Your remaining download quota is too small for this download!")
ZENDRIK_LANG_CONST(hov_pw_protected,
                   "Collection:\r\n%s\r\nis password protected!\r\nYou will not be refunded for "
                   "unsuccessful download.")
ZENDRIK_LANG_CONST(hov_pw_protected_nopass,
                   "Collection:\r\n%s\r\nis password protected!\r\nYou will not be refunded for "
                   "unsuccessful download.\r\nYou can enter password now and continue or cancel "
                   "download.")
ZENDRIK_LANG_CONST(hov_pw_protected_se,
                   "Collection is password protected!\r\nYou will not be refunded for unsuccessful "
                   "download.")
ZENDRIK_LANG_CONST(hov_err_quota_server, "Error contacting Holvane quota server! Check firewall!")
ZENDRIK_LANG_CONST(hov_err_from_quota_server,
                   "There was error in response from Holvane quota server.\r\nPlease, contact "
                   "Holvane support as soon as possible with log file located in:\r\n%s")
ZENDRIK_LANG_CONST(hov_refund, "Refund requested for the collection:\r\n%s")

// NFO viewer and the shell's small windows
ZENDRIK_LANG_CONST(str_savefile_caption, "Save file")
ZENDRIK_LANG_CONST(str_nfo_unreadable, "The NFO file %s could not be read: %s")
ZENDRIK_LANG_CONST(str_nfo_too_large, "it is too large for an NFO file")
ZENDRIK_LANG_CONST(entername_caption, "Enter name")
ZENDRIK_LANG_CONST(entername_rename_caption, "Rename collection")
ZENDRIK_LANG_CONST(entername_nocategory, "None")
ZENDRIK_LANG_CONST(portal_no_address, "The address of the provider's portal is not set.")
ZENDRIK_LANG_CONST(portal_no_browser, "The portal's browser cannot be loaded: %s")
ZENDRIK_LANG_CONST(forum_no_address, "No forum address is set")

// PAR2 tab: a set's Info column (%1: the count of files, the block size)
ZENDRIK_LANG_CONST(str_par2info_files, "%1 files")
ZENDRIK_LANG_CONST(str_par2info_blocksize, "%1 bytes block size")
// PAR2 tab: a set's Progress column (besides str_unraring and str_repairing)
ZENDRIK_LANG_CONST(str_par2_checking, "Checking files before repair")
ZENDRIK_LANG_CONST(str_par2_repairok, "Repair successful")
ZENDRIK_LANG_CONST(str_par2_repairfailed, "Repair failed")
ZENDRIK_LANG_CONST(str_par2_nothingtounrar, "Nothing to unrar")
ZENDRIK_LANG_CONST(str_par2_movingjoined, "Moving joined file")
ZENDRIK_LANG_CONST(str_par2_joinedmoved, "Joined file moved")

// Download history: an entry of a collection whose files lack parts
// (%1: the collection or file, %2 the files or missing parts, %3 all parts)
ZENDRIK_LANG_CONST(str_history_incomplete, "%1 - incomplete: %2")
ZENDRIK_LANG_CONST(str_history_partsmissing, "%1 (%2 of %3 parts missing)")

// Connection list: the workers' row texts
ZENDRIK_LANG_CONST(thread_idle, "Idle")
ZENDRIK_LANG_CONST(thread_connecting, "Connecting...")
ZENDRIK_LANG_CONST(thread_connected, "Connected")
ZENDRIK_LANG_CONST(thread_authenticated, "Connected & Authenticated")
ZENDRIK_LANG_CONST(thread_connect_failed, "Could not connect")
ZENDRIK_LANG_CONST(thread_connect_retry, "Could not connect (retry in %s sec)")
ZENDRIK_LANG_CONST(thread_retrieving_header, "Retrieving header [%s]")
ZENDRIK_LANG_CONST(thread_downloading_article, "Downloading Article [%s]")
ZENDRIK_LANG_CONST(thread_header_finished, "Header finished [%s]")
ZENDRIK_LANG_CONST(thread_article_finished, "Article finished [%s]")
ZENDRIK_LANG_CONST(thread_fetching_groups, "Fetching group list")
ZENDRIK_LANG_CONST(thread_groups_fetched, "Finished fetching group list")
ZENDRIK_LANG_CONST(thread_xpat_searching, "XPAT searching %s")
ZENDRIK_LANG_CONST(thread_xpat_failed, "XPAT failed in %s")
ZENDRIK_LANG_CONST(thread_xpat_finished, "XPAT finished in %s")
ZENDRIK_LANG_CONST(thread_xover_failed, "XOVER failed")
ZENDRIK_LANG_CONST(thread_group_count, "%s groups")
ZENDRIK_LANG_CONST(thread_messages_found, "%s msgs found")

// The .nzb association could not be written (the reason in the hole)
ZENDRIK_LANG_CONST(main_nzbext_error, "Unable to register NZB extension.\r\n%s")

// Web search tabs
ZENDRIK_LANG_CONST(search_page_unreadable, "%1: the page holds no result list (%2 bytes)")
ZENDRIK_LANG_CONST(search_request_failed, "%1: %2 (%3)")
ZENDRIK_LANG_CONST(search_nzb_queued, "%1: queued %2")
ZENDRIK_LANG_CONST(search_nzb_refused, "%1: the NZB of %2 was not queued: %3")
ZENDRIK_LANG_CONST(search_groups_found, "%1 groups")
ZENDRIK_LANG_CONST(search_play_while_playing,
                   "A collection is playing already; Play NZB is offered again when it ends.")

// Play while downloading
ZENDRIK_LANG_CONST(play_player_failed,
                   "The player could not be started for %s.\r\nChoose the player on the NZB "
                   "Play page of Setup; the log says what went wrong.")
// Actions that cannot run say why; the show-again box
ZENDRIK_LANG_CONST(str_dialog_showagain, "Show this message again")
ZENDRIK_LANG_CONST(main_version_failed, "The version check failed: %s")
ZENDRIK_LANG_CONST(main_version_noaddress, "No address of the version service is set.")
ZENDRIK_LANG_CONST(main_version_unreadable, "the answer is no version number")
ZENDRIK_LANG_CONST(str_pausefor_notaduration,
                   "\"%s\" is not a number of minutes. Enter whole minutes, for example 30.")
ZENDRIK_LANG_CONST(stats_compact_done, "The download history was compacted.")
ZENDRIK_LANG_CONST(stats_compact_failed, "The download history could not be compacted.")
ZENDRIK_LANG_CONST(stats_no_window, "The statistics window cannot be loaded: %s")
ZENDRIK_LANG_CONST(play_no_video, "The RAR set %s holds no video to play.")
ZENDRIK_LANG_CONST(play_no_rarset, "The collection %s holds no RAR set to play.")
// Explorer tab
ZENDRIK_LANG_CONST(explorer_folder_missing, "The folder %1 does not exist.")
ZENDRIK_LANG_CONST(explorer_folder_unreadable, "The folder %1 cannot be read.")
ZENDRIK_LANG_CONST(explorer_folder_vanished, "The folder %1 is gone; showing %2.")
ZENDRIK_LANG_CONST(explorer_history_dropped, "The folder %1 is gone and left the history.")
ZENDRIK_LANG_CONST(explorer_file_missing, "The file %1 does not exist.")
ZENDRIK_LANG_CONST(explorer_program_refused,
                   "%1 is a program or launcher; the explorer does not start programs.")
ZENDRIK_LANG_CONST(explorer_open_failed, "No program could open %1.")
ZENDRIK_LANG_CONST(explorer_drop_kept, "Not copied, the folder holds these names already: %1")
ZENDRIK_LANG_CONST(explorer_nzb_queued, "Queued for import: %1")
ZENDRIK_LANG_CONST(explorer_new_folder_name, "New Folder")
ZENDRIK_LANG_CONST(explorer_new_folder_failed, "No new folder could be made in %1.")
ZENDRIK_LANG_CONST(explorer_new_shortcut_failed, "No shortcut could be made in %1.")
ZENDRIK_LANG_CONST(explorer_shortcut_target, "The file the shortcut opens")
ZENDRIK_LANG_CONST(explorer_favorites_damaged,
                   "The favourites file %1 is damaged (%2) and was not loaded; it was kept as %3.")
ZENDRIK_LANG_CONST(explorer_favorites_stuck,
                   "The favourites file %1 is damaged (%2) and was not loaded; it stays as it is "
                   "and the favourites of this session are not saved.")
ZENDRIK_LANG_CONST(explorer_favorites_unsaved, "The favourites could not be saved to %1: %2")
ZENDRIK_LANG_CONST(explorer_settings_unsaved, "The explorer's settings could not be saved: %1")
ZENDRIK_LANG_CONST(explorer_zip_unreadable, "The ZIP file %1 cannot be read.")
ZENDRIK_LANG_CONST(explorer_zip_damaged, "The ZIP file %1 cannot be shown: %2")
ZENDRIK_LANG_CONST(explorer_zip_names_refused,
                   "Entries of this ZIP file not shown (their names lead out of it, repeat other "
                   "names or are not files): %1")
ZENDRIK_LANG_CONST(explorer_zip_copy_target, "The folder to copy into")
ZENDRIK_LANG_CONST(explorer_zip_copied, "Copied out of the ZIP file into %1: %2")
ZENDRIK_LANG_CONST(explorer_zip_left_out,
                   "Not copied out of the ZIP file (links, encrypted or unsafe entries): %1")
ZENDRIK_LANG_CONST(explorer_zip_copy_failed, "Copying out of the ZIP file stopped: %1")
// Newsgroups and XPAT tabs
ZENDRIK_LANG_CONST(ng_list_refused, "The server refused the group list: %s")
ZENDRIK_LANG_CONST(globalsearch_failed, "The search failed in these tabs:")
ZENDRIK_LANG_CONST(xpat_no_group,
                   "Search needs a group: tick one under Favourites (the Group button shows "
                   "them). A group becomes a favourite when it is ticked in the Newsgroups tab.")
ZENDRIK_LANG_CONST(ng_allgroups_damaged,
                   "The newsgroup list %s is damaged (%s groups could be read: %s). A copy is kept "
                   "beside it as .bad; the groups read are written back when the program ends.")
// Damaged files of the data folder found at the start (%s: the file, why it
// is damaged, where it was kept, and a count)
ZENDRIK_LANG_CONST(damaged_queue_index,
                   "The queue index %s is damaged (%s) and was kept as %s. The queue was rebuilt "
                   "from the collection files beside it: %s collections.")
ZENDRIK_LANG_CONST(damaged_queue_file_copy_read,
                   "The queue file %s is damaged (%s) and was kept as %s. Its collection was read "
                   "from its other copy.")
ZENDRIK_LANG_CONST(damaged_queue_file_part_read,
                   "The queue file %s is damaged (%s) and was kept as %s. Its collection was read "
                   "up to the damage: %s files.")
ZENDRIK_LANG_CONST(damaged_queue_file_lost,
                   "The queue file %s is damaged (%s) and was kept as %s. Its collection could "
                   "not be read and is not in the queue.")
ZENDRIK_LANG_CONST(damaged_settings,
                   "The settings file %s is damaged (%s) and was kept as %s. The %s settings it "
                   "still holds were read; the others have their default values.")
ZENDRIK_LANG_CONST(damaged_not_kept, "nothing (it could not be kept: %s)")
ZENDRIK_LANG_CONST(damaged_more, "%s more damaged queue files are named in the log.")
// The queue menu
ZENDRIK_LANG_CONST(dq_no_categories, "(none)")
// The file dialogs' filter for NZB files
ZENDRIK_LANG_CONST(main_nzbfilefilter, "NZB file")
