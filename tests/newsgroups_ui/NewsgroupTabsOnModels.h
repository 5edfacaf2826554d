#pragma once

#include "engine/nntp/DownloadQueues.h"
#include "engine/queue/QueueModel.h"
#include "engine/queue/TaskHandout.h"
#include "foundation/FilterTimer.h"
#include "foundation/Options.h"
#include "newsgroups/GroupListModel.h"
#include "newsgroups/XpatResultModel.h"
#include "newsgroups/XpatSearch.h"
#include "newsgroups/ui/NewsgroupsTab.h"
#include "newsgroups/ui/XpatTab.h"

// The queues and the search the two tabs of the news server's own search
// work with, outside the program.
struct XpatSearchParts {
  TOptions options;
  QueueModel queue;
  DownloadQueues queues;
  TaskHandout handout{queue, queues};
  XpatSearch search{queues, handout.XPATButtons, nullptr};
  FilterTimer filter;
};

// Both tabs on their models.
struct NewsgroupTabsOnModels : XpatSearchParts {
  GroupListModel groups;
  XpatResultModel rows{&queue, options};
  NewsgroupsTab newsgroups{groups, filter, true};
  XpatTab xpat{rows, groups.favourites(), search, filter, options};
};
