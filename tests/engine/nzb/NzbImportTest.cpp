#include "NzbTestSupport.h"
#include "engine/nzb/NzbReader.h"
#include "engine/queue/TDownlist.h"
#include "foundation/Options.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstring>
#include <gtest/gtest.h>
#include <iostream>

namespace {

QStringList fileNames(QueueTreeNode *collection) {
  QStringList names;
  for (int i = 0; i < collection->childCount(); ++i) {
    names.append(collection->child(i)->Name);
  }
  return names;
}

bool anyLineContains(const QStringList &lines, const QString &text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const QString &l) { return l.contains(text); });
}

class NzbImport : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ImportRig::takeLog();
  }
  QString path(const QString &name) const { return dir.filePath(name); }

  QTemporaryDir dir;
  TOptions options;
};

} // namespace

TEST_F(NzbImport, BuildsACollectionWithSlotsKeysOrderAndDuplicates) {
  const QByteArray files =
      nzbFile("x.part02.rar (1/2)", {"1:100:a1@h", "2:50:a2@h"}) +
      nzbFile("x.part01.rar (1/2)", {"2:70:b2@h", "1:80:b1@h", "1:999:b1dup@h"}) +
      nzbFile("x.part03.rar", {"1:10:c1@h", "2:10:c2@h", "5:10:c5@h"}) +
      nzbFile("x.par2 (1/1)", {"1:5:p1@h"}) + nzbFile("x.vol00+01.par2 (1/1)", {"1:20:v1@h"}) +
      nzbFile("x.part01.rar (1/2)", {"1:80:b1@h"}); // articles of the one above: a duplicate
  writeFileBytes(path("post.nzb"), nzbDocument(files));
  ImportRig rig(options);
  ASSERT_TRUE(rig.run(jobFor(path("post.nzb"))));

  ASSERT_EQ(rig.model.collectionCount(), 1);
  QueueTreeNode *c = rig.model.collection(0);
  // The small PAR2 first, then the archive set in order, then the rest.
  EXPECT_EQ(fileNames(c), QStringList({"x.par2", "x.part01.rar", "x.part02.rar", "x.part03.rar",
                                       "x.vol00+01.par2"}));
  QueueTreeNode *part01 = c->child(1);
  EXPECT_EQ(part01->PartCount(), 2);
  EXPECT_EQ(part01->MessageIds, QList<QByteArray>({"b1@h", "b2@h"}));
  EXPECT_EQ(part01->PartSizes, QList<qint64>({80, 70}));
  EXPECT_EQ(part01->PartStates, "11");
  EXPECT_EQ(part01->Remaining, 150);
  EXPECT_EQ(part01->ItemKey, TDownlist::ItemKey(QStringLiteral("x.part01.rar2")));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(part01->Id).hasMatch());
  EXPECT_EQ(part01->Groups, "alt.binaries.test");

  QueueTreeNode *part03 = c->child(3);
  EXPECT_EQ(part03->PartsText, "3/5");
  EXPECT_TRUE(part03->Incomplete);
  EXPECT_EQ(part03->PartStates, "11001");
  EXPECT_EQ(part03->PartSizes.at(2), 1);

  EXPECT_EQ(c->child(4)->State, FilePaused); // recovery volume
  EXPECT_EQ(c->Remaining, 150 + 150 + 30 + 5);
  EXPECT_EQ(c->Size, c->Remaining);
  EXPECT_EQ(c->DownloadDir, "/dl/alt.binaries.test");
  EXPECT_TRUE(c->HasSmallPar2);
  // 10 of 13 parts (the duplicate counts too): too few for its PAR2 data.
  ASSERT_EQ(rig.services.warnings.size(), 1);
  EXPECT_EQ(rig.services.warnings[0].kind, TImportWarning::Incomplete);
  EXPECT_FALSE(c->RefundEligible);
  EXPECT_EQ(c->State, CollectionPaused);
  EXPECT_EQ(rig.model.QueueRemainingBytes, rig.model.RecomputeQueueRemainingBytes());
  EXPECT_EQ(rig.model.QueueRemainingBytes, 0);
  EXPECT_TRUE(rig.model.CheckIndex());
  EXPECT_TRUE(
      anyLineContains(ImportRig::takeLog(), path("post.nzb") + " imported - 5 files/1 dupes"));
  EXPECT_TRUE(QFileInfo::exists(path("post.nzb")));
}

// Postings of one release in one NZB, listed one after the other: files of
// a name already taken with other articles are another posting's, each
// posting after the first in a folder of its own; only a file whose
// articles an earlier one of its name holds is a duplicate.
TEST_F(NzbImport, PostingsSharingNamesKeepTheirFilesInFoldersOfTheirOwn) {
  const auto posting = [](const QString &tag) {
    return nzbFile("release.par2 (1/1)", {"1:5:par-" + tag + "@h"}) +
           nzbFile("release.part1.rar (1/1)", {"1:50:one-" + tag + "@h"}) +
           nzbFile(tag + ".nfo (1/1)", {"1:5:nfo-" + tag + "@h"});
  };
  const QByteArray oneAfterTheOther = posting("a") + posting("b") + posting("c") +
                                      nzbFile("release.part1.rar (1/1)", {"1:50:one-b@h"});
  struct Case {
    QByteArray files;
    QStringList placed; // "name in "folder"", the duplicate left out
    int postings;
  };
  const QList<Case> cases = {
      {oneAfterTheOther,
       {"release.par2 in \"\"", "release.part1.rar in \"\"", "a.nfo in \"\"",
        "release.par2 in \"posting 2\"", "release.part1.rar in \"posting 2\"",
        "b.nfo in \"posting 2\"", "release.par2 in \"posting 3\"",
        "release.part1.rar in \"posting 3\"", "c.nfo in \"posting 3\""},
       3},
      // Two postings of shared names only.
      {nzbFile("release.par2 (1/1)", {"1:5:par-a@h"}) +
           nzbFile("release.part1.rar (1/1)", {"1:50:one-a@h"}) +
           nzbFile("release.par2 (1/1)", {"1:5:par-b@h"}) +
           nzbFile("release.part1.rar (1/1)", {"1:50:one-b@h"}),
       {"release.par2 in \"\"", "release.part1.rar in \"\"", "release.par2 in \"posting 2\"",
        "release.part1.rar in \"posting 2\""},
       2},
  };
  for (const Case &c : cases) {
    writeFileBytes(path("three.nzb"), nzbDocument(c.files));
    options.SortNZBWhileImporting = false;
    options.SortRARsWhileImporting = false;
    ImportRig rig(options);
    ASSERT_TRUE(rig.run(jobFor(path("three.nzb"))));
    ASSERT_EQ(rig.model.collectionCount(), 1);
    QueueTreeNode *coll = rig.model.collection(0);
    // The import puts the small PAR2 files first: compared by name.
    QStringList placed;
    for (int i = 0; i < coll->childCount(); ++i) {
      placed << coll->child(i)->Name + " in \"" + coll->child(i)->PostingFolder + '"';
    }
    placed.sort();
    QStringList expected = c.placed;
    expected.sort();
    EXPECT_EQ(placed.join('\n').toStdString(), expected.join('\n').toStdString());
    const QStringList log = ImportRig::takeLog();
    const QString files = QString::number(c.placed.size()) + " files";
    EXPECT_TRUE(anyLineContains(log, path("three.nzb") + " imported - " + files +
                                         (c.postings == 3 ? "/1 dupes" : "")))
        << qPrintable(log.join('\n'));
    EXPECT_TRUE(anyLineContains(log, QString::number(c.postings) +
                                         " postings share file names: each after the first is "
                                         "kept in its own folder"))
        << qPrintable(log.join('\n'));
    rig.model.DeleteCollection(coll);
  }
}

TEST_F(NzbImport, PasswordsFromTheFileNameAndTheNzbAndASafeGroupFolder) {
  writeFileBytes(path("Show_ {{pw1}}.nzb"),
                 nzbDocument(nzbFile("a.par2", {"1:1:a@h"}, "../../Evil.Group")));
  writeFileBytes(path("meta.nzb"), nzbDocument(nzbFile("b.par2", {"1:1:b@h"}),
                                               "<head><meta type=\"password\">pw2</meta></head>"));
  ImportRig rig(options);
  TNZBImportJob job = jobFor(path("Show_ {{pw1}}.nzb"), "Show_ {{pw1}}");
  job.DownloadDir = "/dl/x{{pw1}}/$GROUP";
  ASSERT_TRUE(rig.run(job));
  ASSERT_TRUE(rig.run(jobFor(path("meta.nzb"), "Meta")));
  ASSERT_EQ(rig.model.collectionCount(), 2);
  QueueTreeNode *a = rig.model.collection(0);
  EXPECT_EQ(a->Name, "Show");
  EXPECT_EQ(a->Password, "pw1");
  EXPECT_FALSE(a->RefundEligible);
  EXPECT_EQ(a->DownloadDir, "/dl/x/....evil.group"); // the group is a bare name
  EXPECT_EQ(rig.model.collection(1)->Password, "pw2");
}

TEST_F(NzbImport, ChecksPauseTheCollectionAndPausedJobsAddNoBytes) {
  options.Max_Path_Length = 4;
  writeFileBytes(path("a.nzb"), nzbDocument(nzbFile("a.rar (1/10)", {"1:100:a@h"}, "g", 1000)));
  ImportRig rig(options);
  ASSERT_TRUE(rig.run(jobFor(path("a.nzb"), "A", "n")));
  QueueTreeNode *c = rig.model.collection(0);
  ASSERT_EQ(rig.services.warnings.size(), 4);
  EXPECT_EQ(rig.services.warnings[0].kind, TImportWarning::PathTooLong);
  EXPECT_FALSE(rig.services.warnings[0].wasPaused);
  EXPECT_TRUE(
      rig.services.warnings[0].text.startsWith("Download path of the collection:\r\nA\r\n"));
  EXPECT_EQ(rig.services.warnings[1].kind, TImportWarning::TooOld);
  EXPECT_TRUE(rig.services.warnings[1].wasPaused);
  EXPECT_EQ(rig.services.warnings[1].text,
            "Age of the collection:\r\nA\r\nis older then 1200 days!\r\nYou will not be refunded "
            "for unsuccessful download.");
  EXPECT_EQ(rig.services.warnings[2].kind, TImportWarning::NoPar2);
  EXPECT_EQ(rig.services.warnings[3].kind, TImportWarning::Incomplete);
  EXPECT_EQ(c->State, CollectionPaused);
  EXPECT_FALSE(c->RefundEligible);
  EXPECT_EQ(rig.services.played.size(), 1);
  EXPECT_EQ(rig.model.QueueRemainingBytes, 0);

  writeFileBytes(path("b.nzb"), nzbDocument(nzbFile("b.par2", {"1:100:b@h"})));
  options.Max_Path_Length = 200;
  ImportRig paused(options);
  ASSERT_TRUE(paused.run(jobFor(path("b.nzb"), "B", "P")));
  EXPECT_EQ(paused.model.collection(0)->State, CollectionPaused);
  EXPECT_EQ(paused.model.QueueRemainingBytes, 0);
  EXPECT_TRUE(paused.services.warnings.isEmpty());
}

TEST_F(NzbImport, MergesIntoACollectionOfTheSameNameWithoutWarnings) {
  writeFileBytes(path("a.nzb"), nzbDocument(nzbFile("a.par2", {"1:10:a@h"})));
  writeFileBytes(path("b.nzb"), nzbDocument(nzbFile("b.rar", {"1:20:b@h"})));
  ImportRig rig(options);
  ASSERT_TRUE(rig.run(jobFor(path("a.nzb"), "Same")));
  ASSERT_TRUE(rig.run(jobFor(path("b.nzb"), "SAME")));
  ASSERT_EQ(rig.model.collectionCount(), 1);
  EXPECT_EQ(rig.model.collection(0)->childCount(), 2);
  EXPECT_TRUE(rig.services.warnings.isEmpty());
  EXPECT_EQ(rig.model.QueueRemainingBytes, 30);
  EXPECT_EQ(rig.model.QueueRemainingBytes, rig.model.RecomputeQueueRemainingBytes());
}

TEST_F(NzbImport, AFailedImportKeepsItsNzbFile) {
  options.DeleteNZBAfterImport = true;
  const QByteArray cases[] = {
      "<nzb><file subject=\"a\"><segment bytes=\"1\" number=\"1\">a@h</segment>",
      "\x00\x01garbage",
  };
  ImportRig rig(options);
  int i = 0;
  for (const QByteArray &data : cases) {
    const QString p = path(QStringLiteral("bad%1.nzb").arg(i++));
    writeFileBytes(p, data);
    EXPECT_FALSE(rig.run(jobFor(p)));
    EXPECT_TRUE(QFileInfo::exists(p));
    const QStringList log = ImportRig::takeLog();
    EXPECT_TRUE(anyLineContains(log, p + " import failed")) << log.join('\n').toStdString();
    EXPECT_TRUE(anyLineContains(log, "well-formed"));
  }
  EXPECT_EQ(rig.model.collectionCount(), 0);
  // A missing file is dropped without a word.
  EXPECT_FALSE(rig.run(jobFor(path("missing.nzb"))));
  EXPECT_TRUE(ImportRig::takeLog().isEmpty());
}

// Many NZBs queued at once join the queue together (one update of its
// views for those read within a short time), yet each as it would alone: in
// the order queued, its log line, its disposal, its notice; a failed or
// missing one among them leaves the others alone and keeps its file.
TEST_F(NzbImport, ManyNzbsQueuedAtOnceJoinInOrderEachWithItsOwnOutcome) {
  options.DeleteNZBAfterImport = true;
  ImportRig rig(options);
  std::vector<TNZBImportJob> all;
  QStringList expectedNames;
  QList<std::pair<QString, bool>> expectedTold;
  for (int i = 0; i < 40; ++i) {
    const QString p = path(QStringLiteral("n%1.nzb").arg(i));
    const bool bad = i == 7;
    const bool missing = i == 23;
    if (bad) {
      writeFileBytes(p, "\x00\x01garbage");
    } else if (!missing) {
      writeFileBytes(p, nzbDocument(nzbFile(QStringLiteral("f%1.par2").arg(i),
                                            {QStringLiteral("1:1:id%1@h").arg(i)})));
      expectedNames << QStringLiteral("Coll %1").arg(i);
    }
    all.push_back(jobFor(p, QStringLiteral("Coll %1").arg(i)));
    expectedTold.append({p, !bad && !missing});
  }
  EXPECT_EQ(rig.runAll(std::move(all)), expectedTold);
  QStringList names;
  for (int c = 0; c < rig.model.collectionCount(); ++c) {
    names << rig.model.collection(c)->Name;
  }
  EXPECT_EQ(names, expectedNames);
  EXPECT_TRUE(QFileInfo::exists(path("n7.nzb")));  // failed: kept
  EXPECT_FALSE(QFileInfo::exists(path("n8.nzb"))); // imported: deleted
  const QStringList log = ImportRig::takeLog();
  QStringList imported = log.filter(QStringLiteral(" imported - 1 files"));
  EXPECT_EQ(imported.size(), expectedNames.size());
  for (int i = 0; i < imported.size() && i < 39; ++i) {
    const int n = i < 7 ? i : (i < 22 ? i + 1 : i + 2);
    EXPECT_TRUE(imported[i].contains(path(QStringLiteral("n%1.nzb").arg(n))))
        << imported[i].toStdString();
  }
  EXPECT_TRUE(anyLineContains(log, path("n7.nzb") + " import failed"));
}

TEST_F(NzbImport, HostileCountersAndIdsStayBounded) {
  writeFileBytes(path("h.nzb"),
                 nzbDocument(nzbFile("a (1/2000000000)", {"1:10:a@h", "1999999999:10:b@h"}) +
                             nzbFile("b", {"999999:10:c@h"}) +
                             "<file subject=\"c\"><segments><segment bytes=\"1\" "
                             "number=\"1\">x@h&#13;&#10;QUIT</segment></segments></file>"));
  ImportRig rig(options);
  ASSERT_TRUE(rig.run(jobFor(path("h.nzb"))));
  QueueTreeNode *c = rig.model.collection(0);
  // The entries whose only segment has a number beyond belief or a refused
  // id have nothing to fetch.
  ASSERT_EQ(c->childCount(), 1);
  EXPECT_LE(c->child(0)->PartCount(), NzbCollectionBuilder::MaxSlotsFor(2));
  const QStringList log = ImportRig::takeLog();
  EXPECT_TRUE(anyLineContains(log, "refused"));
  EXPECT_TRUE(anyLineContains(log, "File entry 2 left out: it has no usable segment (b)"));
  EXPECT_TRUE(anyLineContains(log, "File entry 3 left out: it has no usable segment (c)"));
}

// A file entry that cannot be fetched (no usable segment) or named (a blank
// subject) is left out with a warning, never dropped without a word, and is
// not counted as imported; its parts count as missing. An NZB with no usable
// entry is not imported, so it is neither deleted nor moved.
TEST_F(NzbImport, UnusableFileEntriesAreCountedAndWarnedAbout) {
  const QByteArray good = nzbFile("a.par2 (1/1)", {"1:10:a@h"});
  struct Case {
    const char *name;
    QByteArray entry;
    const char *warning;
  };
  const Case cases[] = {
      {"no content", "<file poster=\"p\" date=\"1700000000\" subject=\"b.rar\"></file>",
       "File entry 2 left out: it has no usable segment (b.rar)"},
      {"empty element", "<file subject=\"b.rar (1/4)\"/>",
       "File entry 2 left out: it has no usable segment (b.rar)"},
      {"no segments", nzbFile("b.rar", {}),
       "File entry 2 left out: it has no usable segment (b.rar)"},
      {"blank subject", nzbFile("   ", {"1:10:b@h"}), "File entry 2 left out: it has no subject"},
      {"only a counter", nzbFile(" (1/2)", {"1:10:b@h"}),
       "File entry 2 left out: it has no subject"},
      {"control characters only", nzbFile("\t\r\n", {"1:10:b@h"}),
       "File entry 2 left out: it has no subject"},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString p = path(QStringLiteral("u%1.nzb").arg(n++));
    writeFileBytes(p, nzbDocument(good + c.entry));
    ImportRig rig(options);
    ASSERT_TRUE(rig.run(jobFor(p)));
    ASSERT_EQ(rig.model.collectionCount(), 1);
    EXPECT_EQ(rig.model.collection(0)->childCount(), 1);
    const QStringList log = ImportRig::takeLog();
    EXPECT_TRUE(anyLineContains(log, p + " imported - 1 files")) << qPrintable(log.join('\n'));
    EXPECT_TRUE(anyLineContains(log, c.warning)) << qPrintable(log.join('\n'));
    // What is left out is missing: the collection is incomplete.
    ASSERT_FALSE(rig.services.warnings.isEmpty());
    EXPECT_EQ(rig.services.warnings.last().kind, TImportWarning::Incomplete);
  }

  // Nothing usable at all: no empty collection, the log says why, and the
  // NZB stays although the settings delete imported ones.
  options.DeleteNZBAfterImport = true;
  writeFileBytes(path("none.nzb"), nzbDocument("<file subject=\"x\"></file>"));
  ImportRig rig(options);
  EXPECT_FALSE(rig.run(jobFor(path("none.nzb"))));
  EXPECT_EQ(rig.model.collectionCount(), 0);
  EXPECT_TRUE(QFileInfo::exists(path("none.nzb")));
  const QStringList log = ImportRig::takeLog();
  EXPECT_FALSE(anyLineContains(log, "imported - ")) << qPrintable(log.join('\n'));
  EXPECT_TRUE(anyLineContains(log, path("none.nzb") + ": no file entry can be downloaded"));
  EXPECT_TRUE(anyLineContains(log, path("none.nzb") + " import failed"));
  EXPECT_TRUE(anyLineContains(log, "File entry 1 left out: it has no usable segment (x)"));
}

namespace {

// Kilobytes of the process's resident set: now, or at its peak since the
// last reset.
qint64 residentKb(const char *field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) {
    return -1;
  }
  for (const QByteArray &line : status.readAll().split('\n')) {
    if (line.startsWith(field)) {
      return line.mid(qsizetype(strlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
  }
  return -1;
}

bool resetPeakResident() {
  QFile refs(QStringLiteral("/proc/self/clear_refs"));
  return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

} // namespace

// A 100 MB subject is cut as it is read: the import takes about the file's
// size in memory, not ten times it, and no log line carries the subject
// whole.
TEST_F(NzbImport, AHundredMegabyteSubjectIsCutWithoutTheMemoryForIt) {
  constexpr qint64 SubjectBytes = 100LL * 1024 * 1024;
  {
    QFile f(path("huge.nzb"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nzb><file poster=\"p\" "
            "date=\"1700000000\" subject=\"");
    const QByteArray chunk(1024 * 1024, 's');
    for (qint64 written = 0; written < SubjectBytes; written += chunk.size()) {
      ASSERT_EQ(f.write(chunk), chunk.size());
    }
    f.write(" (1/1)\"><groups><group>alt.test</group></groups><segments>"
            "<segment bytes=\"10\" number=\"1\">a@h</segment></segments></file></nzb>");
  }
  ImportRig rig(options);
  const qint64 before = residentKb("VmRSS:");
  const bool peakReset = resetPeakResident();
  ASSERT_TRUE(rig.run(jobFor(path("huge.nzb"))));
  const qint64 peak = residentKb("VmHWM:");
  std::cout << "peak resident set of the import: " << (peak - before) / 1024 << " MB above the "
            << before / 1024 << " MB before it" << std::endl;
  if (peakReset) {
    EXPECT_LT(peak - before, 300 * 1024) << "KB above the resident set before the import";
  }
  ASSERT_EQ(rig.model.collectionCount(), 1);
  QueueTreeNode *file = rig.model.collection(0)->child(0);
  EXPECT_LE(file->Name.toUtf8().size(), NzbReader::MaxSubjectBytes);
  EXPECT_EQ(file->PartCount(), 1);
  const QStringList log = ImportRig::takeLog();
  EXPECT_TRUE(anyLineContains(log, "subject of file entry 1 cut to 4096 bytes"));
  for (const QString &line : log) {
    EXPECT_LT(line.size(), 20000);
  }
}

TEST_F(NzbImport, DisposalRenamesMovesOrDeletes) {
  options.RenameNZBAfterImport = true;
  ImportRig rig(options);
  for (int round = 0; round < 2; ++round) {
    writeFileBytes(path("a.nzb"), nzbDocument(nzbFile("a.par2", {"1:1:a@h"})));
    ASSERT_TRUE(rig.run(jobFor(path("a.nzb"))));
  }
  EXPECT_FALSE(QFileInfo::exists(path("a.nzb")));
  EXPECT_TRUE(QFileInfo::exists(path("IMPORTED_a.nzb")));
  EXPECT_TRUE(QFileInfo::exists(path("IMPORTED_a.1.nzb")));

  TOptions move;
  QDir(dir.path()).mkdir("nzbdir");
  move.NZBDir = path("nzbdir") + "/";
  ImportRig mover(move);
  writeFileBytes(path("b.nzb"), nzbDocument(nzbFile("b.par2", {"1:1:b@h"})));
  TNZBImportJob job = jobFor(path("b.nzb"));
  job.FileIntoNzbDir = true;
  ASSERT_TRUE(mover.run(job));
  EXPECT_TRUE(QFileInfo::exists(path("nzbdir/b.nzb")));
  job.NzbPath = path("nzbdir/b.nzb");
  ASSERT_TRUE(mover.run(job));
  EXPECT_FALSE(QFileInfo::exists(path("nzbdir/b.nzb")));

  // A folder whose name differs from the NZB folder's only in case is
  // another folder: its NZB is moved, not deleted. The NZB folder reached
  // by another spelling of its path is the NZB folder.
  QDir(dir.path()).mkdir("NzbDir");
  writeFileBytes(path("NzbDir/c.nzb"), nzbDocument(nzbFile("c.par2", {"1:1:c@h"})));
  job.NzbPath = path("NzbDir/c.nzb");
  ASSERT_TRUE(mover.run(job));
  EXPECT_FALSE(QFileInfo::exists(path("NzbDir/c.nzb")));
  EXPECT_TRUE(QFileInfo::exists(path("nzbdir/c.nzb")));
  writeFileBytes(path("nzbdir/d.nzb"), nzbDocument(nzbFile("d.par2", {"1:1:d@h"})));
  job.NzbPath = path("nzbdir/../nzbdir/./d.nzb");
  ASSERT_TRUE(mover.run(job));
  EXPECT_FALSE(QFileInfo::exists(path("nzbdir/d.nzb")));
  EXPECT_TRUE(QFileInfo::exists(path("nzbdir/c.nzb")));
}
