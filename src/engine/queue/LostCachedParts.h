#pragma once

#include "engine/decode/ArticleCache.h"

#include <QList>

class QueueModel;

// Parts that the shut-down flush of the article cache could not write go
// back to waiting, so that they are fetched again instead of leaving a hole:
// part state "1", the file's fetched bytes and percent lowered, the queue's
// remaining bytes raised, and a file that was waiting for the decoder is
// taken back from it (the decoder has stopped by then). Run it on the main
// thread before the queue is saved. Parts of files no longer queued, or not
// marked done, are left alone.
void RequeueLostParts(QueueModel &Queue, const QList<TLostPart> &Lost);
