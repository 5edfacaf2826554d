#pragma once

#include "engine/decode/ArticleDecoder.h"

#include <QByteArray>

// What a decoder made of one article: its result and the bytes it wrote.
struct TDecoded {
  TDecodeResult Result;
  QByteArray Data;
};
