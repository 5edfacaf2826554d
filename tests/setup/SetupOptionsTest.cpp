// The options dialog's working copy: only the fields it tracks and the user
// changed go back, so other changes to the settings survive its OK.
#include "setup/SetupOptions.h"

#include <gtest/gtest.h>

TEST(SetupOptions, MergesOnlyTheChangedTrackedFields) {
  TOptions program;
  program.MaxSpeed = 1; // still being learned
  TMultiservers servers;
  SetupOptions copy(program, servers);
  copy.track(&TOptions::MaxSpeed);
  copy.track(&TOptions::ConnectionTimeout);
  copy.track(&TOptions::DownloadDir);
  copy.track(&TOptions::WeekSchedule);
  copy.track(&TOptions::ArticleCacheSize);
  copy.track(&TOptions::ConnectionTimeout); // tracked once
  EXPECT_EQ(copy.trackedFields().size(), 5);

  copy.edited().ConnectionTimeout = 77;
  copy.edited().DownloadDir = "/srv/downloads/";
  copy.edited().WeekSchedule[2][23] = 0;
  copy.edited().Close = false; // not tracked: never merged

  // Meanwhile elsewhere: the speed was learned, a question ticked off, and a
  // field the dialog tracks but the user left alone changed.
  program.MaxSpeed = 5400;
  program.Delete = false;
  program.ArticleCacheSize = 42'000'000;

  EXPECT_EQ(copy.mergeInto(program), 3);
  EXPECT_EQ(program.ConnectionTimeout, 77);
  EXPECT_EQ(program.DownloadDir, "/srv/downloads/");
  EXPECT_EQ(program.WeekSchedule[2][23], 0);
  EXPECT_EQ(program.WeekSchedule[2][22], 10);
  EXPECT_EQ(program.MaxSpeed, 5400);
  EXPECT_FALSE(program.Delete);
  EXPECT_TRUE(program.Close);
  EXPECT_EQ(program.ArticleCacheSize, 42'000'000);
}

TEST(SetupOptions, ServerListGoesBackOnlyWhenEdited) {
  Tserver server;
  server.Name = "a";
  server.Host = "news.a";
  server.Connections = "4";
  TMultiservers servers{{server}};
  SetupOptions copy(TOptions{}, servers);
  TMultiservers program = servers;
  program[0][0].Connections = "8"; // the wizard wrote the list meanwhile
  EXPECT_FALSE(copy.mergeServersInto(program));
  EXPECT_EQ(program[0][0].Connections, "8");

  copy.servers()[0][0].Host = "news.b";
  EXPECT_TRUE(copy.mergeServersInto(program));
  EXPECT_EQ(program[0][0].Host, "news.b");
  EXPECT_EQ(program[0][0].Connections, "4");
}
