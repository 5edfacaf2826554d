/*
 * Turns protocol bytes into text: pure ASCII skips the decoder, and one invalid UTF-8 sequence
 * makes the whole line Latin-1.
 */
#include "engine/nntp/ProtocolText.h"

#include <QStringDecoder>

QString protocolText(QByteArrayView bytes) {
  bool ascii = true;
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii)
    return QString::fromLatin1(bytes);
  QStringDecoder decoder(QStringDecoder::Utf8);
  QString text = decoder(bytes);
  return decoder.hasError() ? QString::fromLatin1(bytes) : text;
}
