#pragma once

#include <QSet>
#include <QString>

// The provider's refund service, supplied by the application shell (the
// request itself belongs to the provider services).
class RefundService {
public:
  virtual ~RefundService() = default;
  // Asks for a refund of `Bytes` (decimal text) and returns at once: it is
  // called inside the post-processing thread's synchronised call. The
  // request and its failures are the service's.
  virtual void SendRefundRequest(const QString &Bytes) = 0;
};

// Refund requests for damaged collections, at most one per collection: jobs
// queued before a collection was paused still carry its refund flag, and the
// end-of-collection check can come on top, so the collection is marked once
// it was asked for. Main thread only.
class RefundRequests {
public:
  explicit RefundRequests(RefundService *service = nullptr) : m_service(service) {}

  // Asks the service when bytes > 0, the job said the collection is eligible
  // and no refund was asked for it yet. True when a request was sent.
  bool RequestRefund(const QString &collectionId, qint64 collectionBytes, bool refundEligible);
  bool refunded(const QString &collectionId) const { return m_refunded.contains(collectionId); }

private:
  RefundService *m_service;
  QSet<QString> m_refunded;
};
