#pragma once

#include "search/BinsearchQuery.h"
#include "search/SearchNzbRoad.h"
#include "search/TBinsearchResult.h"
#include "search/ui/WebSearchTab.h"

class SearchGroupFavourites;

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>

class IniFile;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSpinBox;
class QToolBar;
class QToolButton;
class QTreeView;
class SearchBoxKeys;
class SearchResultModel;
class SearchResultProxy;

// The Binsearch tab: searches the service, browses a group page by page,
// fetches the service's group lists of its two servers, keeps favourite
// groups, fetches the files of a collection, shows NFO files and queues the
// chosen rows as NZB imports, also one by one as separate downloads.
class TBinsearchform : public WebSearchTab {
  Q_OBJECT
public:
  enum class Request { None, Search, Page, Browse, GroupList, Collection, Nfo, Nzb };

  explicit TBinsearchform(const SearchTabHost &host, QWidget *parent = nullptr);
  ~TBinsearchform() override;

  static QString settingsFileName() { return QStringLiteral("binsearch_tab.zdk"); }
  static QString defaultServiceUrl() { return QStringLiteral("https://www.binsearch.info"); }

  void LoadSettingsFromFile(const QString &FileName, bool Full) override;
  void SaveSettingsToFile(const QString &FileName, bool Full) override;
  void ApplyLanguage() override;

  // Handlers of the controls.
  void BS_searchbuttonClick();
  void BS_browsebuttonClick();
  void BS_prevbuttonClick();
  void BS_nextbuttonClick();
  void BS_groupcomboChange();
  void BS_groupscomboChange();
  void bs_fetchbuttonClick();
  void bs_favbuttonClick();
  void bs_addfavbuttonClick();
  void bs_remfavbuttonClick();
  void BS_popupPopup();
  // tag 0..4 as the add entries; -1: the next step of a separate-download run.
  void BS_addtoqueuemenuitemClick(int tag);
  void BS_fetchcollmenuitemClick();
  void BS_copytoclipboardmenuitemClick();
  void BS_viewnfomenuitemClick();
  void bs_separatedownload_menuitemClick();
  void BS_clearmenuitemClick();

  QList<QComboBox *> dropDownBoxes() const override { return {m_searchCombo, m_groupsCombo}; }
  Request requestKind() const { return m_kind; }
  const QList<TBinsearchResult> &records() const { return m_records; }
  QString serviceUrl() const { return m_serviceUrl; }
  void setServiceUrl(const QString &url) { m_serviceUrl = url; }

protected:
  QVariant recordData(int record, int column, int role) const override;
  void requestDone(const SearchHttp::Result &result) override;
  void addToQueue(int tag) override { BS_addtoqueuemenuitemClick(tag); }
  void abortRequest() override;
  // Ends a running request that Browse or Fetch may replace (any but a
  // group list); true when none runs now.
  bool takeOverRequest();
  void offerPopupEntries() override { BS_popupPopup(); }

private:
  // The sections of the tab's settings file for the list's columns and the
  // toolbars.
  static inline const QString ColumnSection = QStringLiteral("BinS tree");
  static inline const QString ToolbarSection = QStringLiteral("BSTB");

  void buildControls();
  void buildPopup();
  BinsearchQueryInput queryInput() const;
  QUrl serviceAddress(const QString &path) const;
  void startRequest(Request kind, const QUrl &url, const QUrl &referer,
                    const QByteArray *postBody = nullptr);
  // Browse is offered while a group other than "all groups" is chosen.
  void enableBrowse();
  void requestEnd();
  void showResults(const QByteArray &page, bool browse);
  void showGroupList(const QByteArray &page);
  void showCollection(const QByteArray &page);
  void storeNzb(const QByteArray &page);
  void restorePrevNext();
  void savePrevNext();
  QString groupFile(bool favourites) const;
  int server() const;
  std::optional<SearchNzbNaming> nameRow(int record, int tag, bool passwordWarning);
  void nextSeparateDownload();

  QString m_serviceUrl = defaultServiceUrl();

  // controls
  QToolBar *m_tb[4] = {};
  QToolButton *m_searchNfoButton = nullptr;
  QToolButton *m_browseButton = nullptr;
  QSpinBox *m_sizeFrom = nullptr;
  QSpinBox *m_sizeTo = nullptr;
  QComboBox *m_ageCombo = nullptr;
  QComboBox *m_numResultsCombo = nullptr;
  QComboBox *m_sortCombo = nullptr;
  QToolButton *m_collectionsButton = nullptr;
  QToolButton *m_nfoButton = nullptr;
  QComboBox *m_serverCombo = nullptr;
  QToolButton *m_fetchButton = nullptr;
  QToolButton *m_favButton = nullptr;
  QComboBox *m_groupsCombo = nullptr;
  QToolButton *m_addFavButton = nullptr;
  QToolButton *m_remFavButton = nullptr;
  SearchGroupFavourites *m_groups = nullptr;
  QAction *m_separateAction = nullptr;

  // request state
  Request m_kind = Request::None;
  QUrl m_baseUrl;
  int m_page = 1;
  int m_perPage = 25;
  int m_offset = 0;
  int m_listServer = 1;
  QString m_prevMarker;
  QString m_nextMarker;
  QStringList m_pageMarkers;
  bool m_savedPrev = false;
  bool m_savedNext = false;
  int m_collectionRecord = -1;
  QString m_nfoFallback;
  QList<QUrl> m_groupPages; // the newsgroup-list pages still to fetch
  bool m_groupListFirst = false;
  SearchNzbNaming m_pending;

  // "As separate downloads"
  struct SeparateDownloads {
    int Count = 0;
    int Index = 0;
    QString CollectionLink;
    SearchNzbNaming Naming;
    int Server = 1;
    QStringList Ids;
  } m_separate;

  QList<TBinsearchResult> m_records;
  QHash<int, int> m_parentOf; // file row record -> its collection's record
};
