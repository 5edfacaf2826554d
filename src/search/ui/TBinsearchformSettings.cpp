// The Binsearch tab's settings file: the service address, the list's
// columns, the toolbars, the search options and the history.
#include "foundation/IniFile.h"
#include "search/ui/SearchGroupFavourites.h"
#include "search/ui/SearchTabControls.h"
#include "search/ui/TBinsearchform.h"

#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeView>

// Full covers a different part here than in SaveSettingsToFile. Loading reads the address,
// columns, box widths and toolbar places on every call, and Full adds the search options, the
// history and the group list. Saving writes options and history on every call and keeps the layout
// for Full. A new setting therefore has to be placed separately in each of the two.
void TBinsearchform::LoadSettingsFromFile(const QString &FileName, bool Full) {
  IniFile ini;
  ini.load(FileName);
  m_serviceUrl = ini.readString(SearchTabControls::MiscSection, QStringLiteral("BSServiceURL"),
                                defaultServiceUrl());
  SearchTabControls::loadColumns(ini, ColumnSection, m_tree->header(),
                                 {95, 95, 95, 95, 95, 95, 95, 30}, {1, 2, 3, 4, 5, 6, 7, 0});
  if (Full) {
    // Clamped to the two valid indexes, so a stored 7 selects entry 1 and a stored -2 selects
    // entry 0.
    const int what =
        qBound(0, ini.readInteger(SearchTabControls::MiscSection, QStringLiteral("BSwhat"), 0), 1);
    m_serverCombo->setCurrentIndex(what);
    // With no group list file on disk the groups box is left as it is.
    if (QFile::exists(groupFile(false))) {
      m_groups->showList();
    }
    // Restores a drop-down by index, held within the box's entries: with five entries a stored 9
    // selects index 4, and -1 selects 0. The box must be filled before this runs, because the
    // upper bound comes from its count.
    const auto index = [&ini](const char *key, int def, QComboBox *box) {
      box->setCurrentIndex(
          qBound(0, ini.readInteger(SearchTabControls::MiscSection, QString::fromLatin1(key), def),
                 box->count() - 1));
    };
    index("BSres", 0, m_numResultsCombo);
    // Unlike its neighbours this one falls back to the fourth entry (index 3) when the key is
    // absent.
    index("BSret", 3, m_ageCombo);
    index("BSsort", 0, m_sortCombo);
    // The size is kept as text; toInt() gives 0 for anything that isn't a whole number, such as
    // "12x", and the spin box then limits the value to its own range.
    m_sizeFrom->setValue(ini.readString(SearchTabControls::MiscSection,
                                        QStringLiteral("BSfromsize"), QStringLiteral("0"))
                             .toInt());
    m_sizeTo->setValue(ini.readString(SearchTabControls::MiscSection, QStringLiteral("BStosize"),
                                      QStringLiteral("0"))
                           .toInt());
    m_collectionsButton->setChecked(
        ini.readBool(SearchTabControls::MiscSection, QStringLiteral("BScollections"), false));
    m_nfoButton->setChecked(
        ini.readBool(SearchTabControls::MiscSection, QStringLiteral("BSnfos"), false));
    m_searchNfoButton->setChecked(
        ini.readBool(SearchTabControls::MiscSection, QStringLiteral("BSsearchnfos"), false));
    loadHistory(ini, SearchTabControls::MiscSection, QStringLiteral("BSsearchstrings"));
  }
  // The widths and toolbar places are restored without Full too; the numbers 250, 180 and 150 are
  // the defaults for the three boxes.
  SearchTabControls::loadBoxWidth(ini, ToolbarSection, QStringLiteral("BSTB1SearchWidth"), 250,
                                  m_searchCombo);
  SearchTabControls::loadBoxWidth(ini, ToolbarSection, QStringLiteral("BSTB3GroupsWidth"), 180,
                                  m_groupsCombo);
  SearchTabControls::loadBoxWidth(ini, ToolbarSection, QStringLiteral("BSTB4FilterWidth"), 150,
                                  m_filterEdit);
  // The 4 is the length of m_tb and has to match the count passed when saving.
  RestoreToolbarDock(ini, ToolbarSection, 4);
}

// Starts from the file's present content and overlays this tab's values, so without Full the
// stored column and toolbar entries stay as they were.
void TBinsearchform::SaveSettingsToFile(const QString &FileName, bool Full) {
  IniFile ini;
  ini.load(FileName); // keeps the keys of others
  if (Full) {
    SearchTabControls::saveColumns(ini, ColumnSection, m_tree->header());
    SearchTabControls::saveBoxWidth(ini, ToolbarSection, QStringLiteral("BSTB1SearchWidth"),
                                    m_searchCombo);
    SearchTabControls::saveBoxWidth(ini, ToolbarSection, QStringLiteral("BSTB3GroupsWidth"),
                                    m_groupsCombo);
    SearchTabControls::saveBoxWidth(ini, ToolbarSection, QStringLiteral("BSTB4FilterWidth"),
                                    m_filterEdit);
    saveToolbarDock(ini, ToolbarSection, 4);
  }
  // Written even when it equals the default, so a later change of defaultServiceUrl() doesn't
  // reach a settings file that already has the key.
  ini.writeString(SearchTabControls::MiscSection, QStringLiteral("BSServiceURL"), m_serviceUrl);
  // The drop-downs are stored by position, not by text: reordering or inserting entries changes
  // what an existing file selects.
  ini.writeInteger(SearchTabControls::MiscSection, QStringLiteral("BSwhat"),
                   m_serverCombo->currentIndex());
  ini.writeInteger(SearchTabControls::MiscSection, QStringLiteral("BSres"),
                   m_numResultsCombo->currentIndex());
  ini.writeInteger(SearchTabControls::MiscSection, QStringLiteral("BSret"),
                   m_ageCombo->currentIndex());
  ini.writeInteger(SearchTabControls::MiscSection, QStringLiteral("BSsort"),
                   m_sortCombo->currentIndex());
  // Written as decimal text to match the readString() and toInt() pair used on loading.
  ini.writeString(SearchTabControls::MiscSection, QStringLiteral("BSfromsize"),
                  QString::number(m_sizeFrom->value()));
  ini.writeString(SearchTabControls::MiscSection, QStringLiteral("BStosize"),
                  QString::number(m_sizeTo->value()));
  ini.writeBool(SearchTabControls::MiscSection, QStringLiteral("BScollections"),
                m_collectionsButton->isChecked());
  ini.writeBool(SearchTabControls::MiscSection, QStringLiteral("BSnfos"), m_nfoButton->isChecked());
  ini.writeBool(SearchTabControls::MiscSection, QStringLiteral("BSsearchnfos"),
                m_searchNfoButton->isChecked());
  saveHistory(ini, SearchTabControls::MiscSection, QStringLiteral("BSsearchstrings"));
  // Comes last, once ini holds all the values set above.
  writeSettings(ini, FileName);
}
