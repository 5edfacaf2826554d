#pragma once

#include <QDialog>
#include <QStringList>

class QGroupBox;
class QListWidget;

// The skin chooser of the toolbar's Skin button: the skins in a list and,
// beside it, a preview of the one selected (a group box with a button and a
// text field in the skin's colours), so that a skin can be looked at before
// it is taken.
class SkinChooser final : public QDialog {
public:
  SkinChooser(const QStringList &skins, int current, QWidget *parent = nullptr);

  // The index of the skin selected in the list (-1: none).
  int chosen() const;
  QGroupBox *preview() const { return m_preview; }

private:
  void showPreview(int index);

  QStringList m_skins;
  QListWidget *m_list = nullptr;
  QGroupBox *m_preview = nullptr;
};
