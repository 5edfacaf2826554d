#pragma once

#include <QByteArray>

// A second yEnc encoder beside the tests' own: the npm package yencode, run
// by Node.js (scripts/install-deps.sh installs it below
// /usr/local/lib/zendrik-tests; ZENDRIK_YENCODE_MODULE names another copy).
namespace testsupport {

bool SecondYencEncoderAvailable();

// Data as yencode encodes it in lines of LineLength, each line ended by CR
// LF (for TYencFixture::EncodeLines). Empty when the encoder failed.
QByteArray SecondYencEncodeLines(const QByteArray &Data, int LineLength);

} // namespace testsupport
