#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QComboBox;
class QToolButton;

// A tab's group box with its favourites: the service's group list and the
// favourite groups, each a list file of the tab (one group a line; the
// group list starts with the "all groups" entry). The Favourites button
// shows the favourites while it is down, the group list otherwise.
class SearchGroupFavourites : public QObject {
public:
  struct Controls {
    QComboBox *Groups = nullptr;
    QToolButton *Favourites = nullptr;
    QToolButton *Add = nullptr;
    QToolButton *Remove = nullptr;
  };
  // file(false): the group list's path, file(true): the favourites'.
  // changed: after the box was filled anew.
  SearchGroupFavourites(Controls controls, std::function<QString(bool favourites)> file,
                        bool sameGroupTwice, std::function<void()> changed, QObject *parent);

  bool allGroupsChosen() const;
  // The box filled anew, its first item chosen.
  void reset(const QStringList &items);
  // The group list file, its first line read as "all groups" in the
  // language of now; without the file only "all groups".
  void showList();
  // The favourites while the button is down and there are some, else the
  // group list.
  void showChosen();
  void favouritesClicked();
  void addFavourite();
  void removeFavourite();
  // A page of a fetched group list; the first one starts the box anew.
  void addFetched(const QStringList &names, bool first);
  // The box's groups as the group list file.
  bool saveList() const;
  // The "all groups" entry in the language of now.
  void translate();

private:
  Controls m_c;
  std::function<QString(bool)> m_file;
  bool m_sameGroupTwice;
  std::function<void()> m_changed;
};
