#pragma once

#include <QString>

#include <stdexcept>

// Raised for a file that cannot be opened or read.
class EStreamError : public std::runtime_error {
public:
  explicit EStreamError(const QString &message) : std::runtime_error(message.toStdString()) {}
  QString message() const { return QString::fromStdString(what()); }
};
