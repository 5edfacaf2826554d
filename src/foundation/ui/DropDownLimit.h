#pragma once

#include <QList>

class QComboBox;

// The rows the search and group boxes show when they drop down: the
// setting GlobalDropdownLimit, at least one. Every tab that has such boxes
// takes it from here, when it is made and when the setting changes.
void ApplyDropDownLimit(const QList<QComboBox *> &boxes, int limit);
