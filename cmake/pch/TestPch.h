// The headers of CoreTestPch.h and WidgetsPch.h, for the test programs.
#pragma once

#include "CoreTestPch.h"
#include "WidgetsPch.h"
