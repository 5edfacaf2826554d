#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>
#include <string>

// The program reads its system locale once, from the environment at start.
// A check under another locale therefore runs in a fresh run of the test
// program: while this guard lives, a death test re-executes the program
// ("threadsafe" style) with LC_ALL set to the name given.
class SystemLocale {
public:
  explicit SystemLocale(const char *name)
      : m_hadValue(qEnvironmentVariableIsSet("LC_ALL")), m_value(qgetenv("LC_ALL")),
        m_style(GTEST_FLAG_GET(death_test_style)) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    qputenv("LC_ALL", name);
  }
  ~SystemLocale() {
    if (m_hadValue) {
      qputenv("LC_ALL", m_value);
    } else {
      qunsetenv("LC_ALL");
    }
    GTEST_FLAG_SET(death_test_style, m_style);
  }
  SystemLocale(const SystemLocale &) = delete;
  SystemLocale &operator=(const SystemLocale &) = delete;

private:
  bool m_hadValue;
  QByteArray m_value;
  std::string m_style;
};
