/*
 * Fills a group box from one of two list files, depending on the Favourites button, and edits the
 * favourites file. Both lists enter the box through reset(), which blocks its signals and then
 * reports one change; addFetched() instead fills it page by page without a report. Index 0 is the
 * "all groups" entry in the group list but a real group among the favourites, so code that touches
 * it must know which list is shown.
 */
#include "search/ui/SearchGroupFavourites.h"

#include "foundation/LangConsts.h"
#include "search/ui/SearchTabControls.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QToolButton>

namespace {

// The box takes no more than this from a fetched list.
constexpr int MaxGroups = 100000;

bool writeList(const QString &path, const QStringList &lines) {
  // QSaveFile does not create folders, so the folder is made first.
  QDir().mkpath(QFileInfo(path).absolutePath());
  return SearchTabControls::writeListFile(path, lines);
}

} // namespace

SearchGroupFavourites::SearchGroupFavourites(Controls controls,
                                             std::function<QString(bool favourites)> file,
                                             bool sameGroupTwice, std::function<void()> changed,
                                             QObject *parent)
    : QObject(parent), m_c(controls), m_file(std::move(file)), m_sameGroupTwice(sameGroupTwice),
      m_changed(std::move(changed)) {}

bool SearchGroupFavourites::allGroupsChosen() const {
  return m_c.Groups->currentText() == LangText(LangConst::str_allgroup);
}

void SearchGroupFavourites::reset(const QStringList &items) {
  {
    QSignalBlocker block(m_c.Groups);
    m_c.Groups->clear();
    m_c.Groups->addItems(items);
    m_c.Groups->setCurrentIndex(0);
  }
  if (m_changed) {
    m_changed();
  }
}

void SearchGroupFavourites::showList() {
  QStringList lines = SearchTabControls::readListFile(m_file(false));
  if (lines.isEmpty()) {
    lines << QString();
  }
  // The file may hold this entry in another language, so its first line is overwritten, not shown.
  lines[0] = LangText(LangConst::str_allgroup);
  reset(lines);
}

void SearchGroupFavourites::showChosen() {
  if (m_c.Favourites->isChecked() && QFile::exists(m_file(true))) {
    reset(SearchTabControls::readListFile(m_file(true)));
  } else {
    showList();
  }
}

void SearchGroupFavourites::favouritesClicked() {
  if (m_c.Favourites->isChecked()) {
    // The early return leaves the box and the Add and Remove buttons as they were.
    if (!QFile::exists(m_file(true))) {
      m_c.Favourites->setChecked(false); // nothing to show: it springs back
      return;
    }
    reset(SearchTabControls::readListFile(m_file(true)));
  } else {
    showList();
  }
  m_c.Add->setEnabled(!m_c.Favourites->isChecked());
  m_c.Remove->setEnabled(m_c.Favourites->isChecked());
}

void SearchGroupFavourites::addFavourite() {
  const QString group = m_c.Groups->currentText();
  if (group.isEmpty() || allGroupsChosen()) {
    return;
  }
  QStringList lines = SearchTabControls::readListFile(m_file(true));
  if (m_sameGroupTwice || !lines.contains(group)) {
    lines << group;
  }
  writeList(m_file(true), lines);
}

// Writes what is left in the box as the whole favourites file, so the box must be showing the
// favourites; favouritesClicked() enables Remove for that case.
void SearchGroupFavourites::removeFavourite() {
  const int i = m_c.Groups->currentIndex();
  if (i < 0) {
    return;
  }
  m_c.Groups->removeItem(i);
  m_c.Groups->setCurrentIndex(0);
  if (m_c.Groups->count() == 0) {
    // No file means no favourites: showChosen() and favouritesClicked() test for it.
    QFile::remove(m_file(true));
    return;
  }
  writeList(m_file(true), SearchTabControls::items(m_c.Groups));
}

void SearchGroupFavourites::addFetched(const QStringList &names, bool first) {
  QSignalBlocker block(m_c.Groups);
  if (first) {
    m_c.Groups->clear();
    m_c.Groups->addItem(LangText(LangConst::str_allgroup));
  }
  for (const QString &name : names) {
    // The count includes the "all groups" entry, so at most 99,999 names fit.
    if (m_c.Groups->count() < MaxGroups) {
      m_c.Groups->addItem(name);
    }
  }
  m_c.Groups->setCurrentIndex(0);
}

bool SearchGroupFavourites::saveList() const {
  return writeList(m_file(false), SearchTabControls::items(m_c.Groups));
}

void SearchGroupFavourites::translate() {
  if (!m_c.Favourites->isChecked() && m_c.Groups->count() > 0) {
    m_c.Groups->setItemText(0, LangText(LangConst::str_allgroup));
  }
}
