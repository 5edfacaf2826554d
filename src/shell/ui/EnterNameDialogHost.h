#pragma once

#include "foundation/NamingStep.h"

#include <QPointer>
#include <QWidget>

// The naming step's dialog as the program shows it: the "Enter name" window
// over the owner, with the program's categories and previous names
// (AddToQueueHistory, cut to GlobalDropdownLimit).
class EnterNameDialogHost : public SelectNameHost {
public:
  explicit EnterNameDialogHost(QWidget *owner) : m_owner(owner) {}

  std::optional<TSelectNameDialogResult> execute(const TSelectNameDialogInput &input) override;

private:
  QPointer<QWidget> m_owner;
};
