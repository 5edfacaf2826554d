# `cpack -G DEB` (in the build folder) makes zendrik_<version>_amd64.deb from
# the install rules: the libraries it needs found by dpkg-shlibdeps, the
# programs it starts as dependencies (par2 repairs, unar extracts without
# unrar), the pieces Qt loads at run time and no linked library brings (the
# SVG plugins that draw every icon, Qt's own translations for its dialogs
# and network errors), RARLAB's unrar, which is not free, as a suggestion.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zendrik)
set(CPACK_PACKAGE_VENDOR "The Zendrik developers")
set(CPACK_PACKAGE_CONTACT "The Zendrik developers <developers@zendrik.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Usenet downloader for NZB files")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://zendrik.org")
set(CPACK_PACKAGE_INSTALL_DIRECTORY zendrik)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION news)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "par2, unar, libqt6svg6, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "unrar")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
# The first line of the control file's description is the summary above.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Zendrik imports NZB files, fetches their articles from news servers over
many connections at once, decodes and joins them, checks and repairs the
files with their PAR2 sets and extracts RAR archives. It has a queue of
collections, several server groups with TLS and proxies, RSS feeds with
filters, web search tabs, XPAT search, a scheduler and statistics.")
include(CPack)
