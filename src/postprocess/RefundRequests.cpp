/*
 * Lets a collection id pass once and marks it before the service is called, so a repeated request
 * returns false.
 */
#include "postprocess/RefundRequests.h"

bool RefundRequests::RequestRefund(const QString &collectionId, qint64 collectionBytes,
                                   bool refundEligible) {
  if (collectionBytes <= 0 || !refundEligible || m_refunded.contains(collectionId)) {
    return false;
  }
  m_refunded.insert(collectionId);
  if (m_service) {
    m_service->SendRefundRequest(QString::number(collectionBytes));
  }
  return true;
}
