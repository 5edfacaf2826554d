/*
 * Decides from lower-cased subjects which imported files start paused, which move to the front,
 * and how archive volumes are ordered. ApplyFileTypeRules judges one file by text marks in its
 * subject. ArchiveSetOrder looks at the whole list: it has ArchiveSetName classify each subject,
 * groups the hits by set type and base name, then sorts inside and between the groups. Nothing is
 * kept between calls except the compiled expressions.
 */
#include "engine/nzb/FileTypeRules.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <numeric>

namespace {

// ".ext]", ".ext ", ".ext" + '"' anywhere, or the subject ending in ".ext".
bool hasTypeMark(const QString &subject, QLatin1StringView ext, bool bracketForm = true) {
  const QString e = ext.toString();
  return (bracketForm && subject.contains(e + QLatin1Char(']'))) ||
         subject.contains(e + QLatin1Char(' ')) || subject.contains(e + QLatin1Char('"')) ||
         subject.endsWith(e);
}

bool contains(const QString &s, const char *text) {
  return s.contains(QLatin1StringView(text));
}

} // namespace

bool ApplyFileTypeRules(const QString &Subject, quint8 &State, qint64 Size,
                        const TImportSettings &settings) {
  // Can only raise the pause, so the order of the rules doesn't matter and a file already in state
  // 2 stays there.
  const auto pauseIf = [&State](bool test, bool setting) {
    if (test && setting) {
      State = 2;
    }
  };
  const bool par2 = contains(Subject, ".par2");
  const bool vol = contains(Subject, ".vol");
  const bool sample = contains(Subject, "sample");
  const bool nfo = hasTypeMark(Subject, QLatin1StringView(".nfo"));

  // The size test is strict: a recovery volume exactly at the limit is not paused by this rule.
  pauseIf(vol && par2 && Size > settings.PausePar2RecoveryFilesSize,
          settings.PausePar2RecoveryFiles);
  pauseIf(hasTypeMark(Subject, QLatin1StringView(".srr")), settings.PauseSRRFiles);
  pauseIf(nfo, settings.PauseNFOFiles);
  // Without the bracket form, a subject where ".nzb]" is the only mark does not count.
  pauseIf(hasTypeMark(Subject, QLatin1StringView(".nzb"), false), settings.PauseNZBFiles);
  pauseIf(sample && (contains(Subject, ".avi") || contains(Subject, ".mkv") ||
                     contains(Subject, ".vob") || contains(Subject, ".mp4")),
          settings.PauseSampleFiles);
  pauseIf(sample && par2, settings.PauseSamplePar2);
  const bool smallPar2 = par2 && !vol;
  pauseIf(smallPar2, settings.PauseSmallPar2File);

  bool moveToFront = false;
  if (smallPar2) {
    moveToFront = settings.MoveSmallPar2FileAhead;
  }
  if (nfo && settings.MoveNFOFileAhead) {
    moveToFront = true;
  }
  if (hasTypeMark(Subject, QLatin1StringView(".sfv")) && settings.MoveSFVFileAhead) {
    moveToFront = true;
  }
  return moveToFront;
}

namespace {

struct ArchiveGroup {
  int SetType = 0;
  QString Name; // the set's base name
  QList<QString> Extensions;
  QList<int> Nodes; // indices into the subjects, parallel to Extensions
};

const std::array<QRegularExpression, 3> &setExpressions() {
  static const std::array<QRegularExpression, 3> expressions = {
      QRegularExpression(QStringLiteral(
          R"((\x20|\x5b|\x22|^)(\x28|\x29|\w|\x2e|\x2d)+\x2epart\d{1,3}\x2erar(\x20|\x5d|\x22|$))")),
      QRegularExpression(QStringLiteral(
          R"((\x20|\x5b|\x22|^)(\x28|\x29|\w|\x2e|\x2d)+\x2e\d{3}(\x20|\x5d|\x22|$))")),
      QRegularExpression(QStringLiteral(
          R"((\x20|\x5b|\x22|^)(\x28|\x29|\w|\x2e|\x2d)+\x2e(rar|r\d\d)(\x20|\x5d|\x22|$))")),
  };
  return expressions;
}

bool isOpening(QChar c) {
  return c == QLatin1Char(' ') || c == QLatin1Char('[') || c == QLatin1Char('"');
}

bool isClosing(QChar c) {
  return c == QLatin1Char(' ') || c == QLatin1Char(']') || c == QLatin1Char('"');
}

} // namespace

int ArchiveSetName(const QString &Subject, QString &Name) {
  const auto &expressions = setExpressions();
  // The order matters: "a.part01.rar" also fits the third expression, so the ".partN.rar" form has
  // to be tried first.
  for (int t = 0; t < 3; ++t) {
    const QRegularExpressionMatch match = expressions[size_t(t)].match(Subject);
    if (match.hasMatch()) {
      // The whole match includes the delimiter on either side, if there is one; one character at
      // most is cut from each end.
      Name = match.captured(0);
      if (!Name.isEmpty() && isOpening(Name.front())) {
        Name.remove(0, 1);
      }
      if (!Name.isEmpty() && isClosing(Name.back())) {
        Name.chop(1);
      }
      return t;
    }
  }
  Name.clear();
  return -1;
}

QList<int> ArchiveSetOrder(const QStringList &Subjects) {
  QList<ArchiveGroup> groups;
  QList<bool> inSet(Subjects.size(), false);
  for (int i = 0; i < Subjects.size(); ++i) {
    QString name;
    const int setType = ArchiveSetName(Subjects.at(i), name);
    if (setType < 0) {
      continue;
    }
    qsizetype cut = name.lastIndexOf(QLatin1Char('.'));
    // Type 0 has a two-part ending, so the cut moves back one more dot: "a.part01.rar" gives key
    // "a" and ending ".part01.rar".
    if (setType == 0 && cut > 0) {
      cut = name.lastIndexOf(QLatin1Char('.'), cut - 1);
    }
    if (cut < 0) {
      continue;
    }
    const QString key = name.left(cut);
    QString ending = name.mid(cut);
    // A sort key only: bytewise ".r00" comes before ".rar", while ".par" comes before both, which
    // puts the first volume in front.
    if (setType == 2 && ending == QLatin1String(".rar")) {
      ending = QStringLiteral(".par");
    }
    // The type is part of the identity, so "a.rar" and "a.001" form two sets.
    auto group = std::find_if(groups.begin(), groups.end(), [&](const ArchiveGroup &g) {
      return g.SetType == setType && g.Name == key;
    });
    if (group == groups.end()) {
      groups.append(ArchiveGroup{setType, key, {}, {}});
      // Appending may move the list's storage, so the iterator is taken afresh.
      group = groups.end() - 1;
    }
    group->Extensions.append(ending);
    group->Nodes.append(i);
    inSet[i] = true;
  }

  for (ArchiveGroup &group : groups) {
    QList<int> order(group.Nodes.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts positions, not the endings themselves; files with equal endings keep their queue
    // order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return group.Extensions.at(a).toUtf8() < group.Extensions.at(b).toUtf8();
    });
    QList<int> nodes;
    for (const int k : order) {
      nodes.append(group.Nodes.at(k));
    }
    // From here on Nodes no longer runs parallel to Extensions, which keeps its old order.
    group.Nodes = nodes;
  }
  std::stable_sort(groups.begin(), groups.end(), [](const ArchiveGroup &a, const ArchiveGroup &b) {
    return a.Nodes.size() < b.Nodes.size();
  });

  // Each group in turn is moved to the front, so the last (largest) ends first.
  QList<int> result;
  // Walking backwards also reverses ties: sets A, B, C with 3, 5 and 5 files come out as C, B, A.
  for (auto group = groups.crbegin(); group != groups.crend(); ++group) {
    result.append(group->Nodes);
  }
  // Adding the files without a set makes the result hold each index exactly once.
  for (int i = 0; i < Subjects.size(); ++i) {
    if (!inSet[i]) {
      result.append(i);
    }
  }
  return result;
}
