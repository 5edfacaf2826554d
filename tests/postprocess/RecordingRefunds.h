#pragma once

#include "postprocess/RefundRequests.h"

#include <QString>
#include <QStringList>

// A refund service that keeps the requests it was sent.
class RecordingRefunds : public RefundService {
public:
  void SendRefundRequest(const QString &Bytes) override { requests << Bytes; }
  QStringList requests;
};
