// The headers of CorePch.h, GoogleTest and the Qt Core classes the tests use
// most, for the test peers and fixtures that build against Qt Core only.
#pragma once

#include "CorePch.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
