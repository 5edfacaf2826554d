/*
 * Lets the user pick a skin from a list while a sample group box shows its colours. Each change of
 * row runs showPreview(), which looks the name up in m_skins and recolours the sample only;
 * applying the choice is left to the caller, who reads chosen().
 */
#include "shell/ui/SkinChooser.h"

#include "foundation/LangConsts.h"
#include "shell/ui/ShellSkins.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

SkinChooser::SkinChooser(const QStringList &skins, int current, QWidget *parent)
    : QDialog(parent), m_skins(skins) {
  setObjectName(QStringLiteral("SkinChooser"));
  setWindowTitle(LangText(LangConst::skin_caption));
  m_list = new QListWidget(this);
  m_list->setObjectName(QStringLiteral("skin_list"));
  m_list->addItems(skins);

  m_preview = new QGroupBox(LangText(LangConst::skin_preview), this);
  m_preview->setObjectName(QStringLiteral("skin_preview"));
  // Without this the box would not paint its own Window colour, and the dialog's would show behind
  // the sample.
  m_preview->setAutoFillBackground(true);
  auto *sample = new QVBoxLayout(m_preview);
  auto *button = new QPushButton(LangText(LangConst::skin_button_caption), m_preview);
  button->setObjectName(QStringLiteral("skin_preview_button"));
  sample->addWidget(button);
  auto *field = new QLineEdit(LangText(LangConst::skin_preview), m_preview);
  field->setReadOnly(true);
  sample->addWidget(field);
  sample->addStretch();

  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(m_list, &QListWidget::currentRowChanged, this, &SkinChooser::showPreview);
  connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

  auto *row = new QHBoxLayout;
  row->addWidget(m_list, 1);
  row->addWidget(m_preview, 1);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(buttons);
  // Set after the connection above, so that this first selection already fills the preview. A
  // current index out of range falls back to row 0; with no skins the row stays -1.
  m_list->setCurrentRow(current >= 0 && current < skins.size() ? current : 0);
}

// Rows match indexes in the skins given, as the list was filled in that order. Cancel does not
// reset the row, so check the dialog's result first.
int SkinChooser::chosen() const {
  return m_list->currentRow();
}

void SkinChooser::showPreview(int index) {
  if (index >= 0 && index < m_skins.size()) {
    const QPalette skin = ShellSkinPalette(m_skins[index]);
    m_preview->setPalette(skin);
    // The children are set one by one so that they take the full palette rather than depend on
    // what they inherit.
    for (QWidget *w : m_preview->findChildren<QWidget *>()) {
      w->setPalette(skin);
    }
  }
}
