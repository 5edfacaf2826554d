/*
 * Converts the server list, groups of server records, to and from a binary format, and loads and
 * saves it as a file. Loading runs from the file through serversFromBytes and readServer down to
 * RecordReader, which checks each read against the end of the data. Counts and string lengths are
 * little-endian 32-bit numbers, and passwords are stored scrambled and in Base64. The writer and
 * readServer must keep the same field order, and a field added to the format needs a higher
 * version. LoadServers and SaveServers apply all this to the global Servers with the key from the
 * options.
 */
#include "foundation/ServersFile.h"

#include "foundation/BoundedFileRead.h"
#include "foundation/FileOps.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "foundation/TextUtils.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

TMultiservers Servers;

namespace {

// The smallest server record of a version: five strings, two Booleans and the
// flags the version adds.
qint64 minimumRecordSize(int version) {
  // An empty string still takes its four length bytes. This gives 26 bytes up to version 1, 28 for
  // version 2 and 29 from version 3 on.
  return 1 + 4 * 4 + 1 + 4 + 4 + (version > 1 ? 2 : 0) + (version > 2 ? 1 : 0);
}

// Largest file read; a server list is a few hundred bytes.
constexpr qint64 kMaxFileSize = 64LL * 1024 * 1024;

// A cursor over the file's bytes whose reads return false instead of passing the end. It keeps a
// reference to the data, so the byte array must outlive it.
class RecordReader {
public:
  explicit RecordReader(const QByteArray &data) : m_data(data) {}

  qint64 remaining() const { return m_data.size() - m_pos; }
  qint64 position() const { return m_pos; }
  void seek(qint64 pos) { m_pos = pos; }

  bool readByte(quint8 &value) {
    if (remaining() < 1) {
      return false;
    }
    value = static_cast<quint8>(m_data.at(m_pos++));
    return true;
  }

  bool readBool(bool &value) {
    quint8 byte = 0;
    if (!readByte(byte)) {
      return false;
    }
    value = byte != 0;
    return true;
  }

  bool readInt32(qint32 &value) {
    if (remaining() < 4) {
      return false;
    }
    value = qFromLittleEndian<qint32>(m_data.constData() + m_pos);
    m_pos += 4;
    return true;
  }

  // A length-prefixed byte string; a negative length or one beyond the end
  // of the data is an error and allocates nothing.
  bool readBytes(QByteArray &value, QString &problem) {
    qint32 length = 0;
    if (!readInt32(length)) {
      problem = QStringLiteral("cut inside a string length");
      return false;
    }
    // The length is checked before anything is copied. With 10 bytes left, a length of 11 is
    // refused and a length of 10 takes the rest.
    if (length < 0 || length > remaining()) {
      problem = length < 0 ? QStringLiteral("negative string length %1").arg(length)
                           : QStringLiteral("string length %1 beyond the end").arg(length);
      return false;
    }
    value = m_data.mid(m_pos, length);
    m_pos += length;
    return true;
  }

  bool readText(QString &value, QString &problem) {
    QByteArray bytes;
    if (!readBytes(bytes, problem)) {
      return false;
    }
    value = decodeUtf8OrLatin1(bytes);
    return true;
  }

private:
  const QByteArray &m_data;
  qint64 m_pos = 0;
};

void appendInt32(QByteArray &out, qint32 value) {
  char bytes[4];
  qToLittleEndian(value, bytes);
  out.append(bytes, 4);
}

void appendBytes(QByteArray &out, const QByteArray &bytes) {
  appendInt32(out, static_cast<qint32>(bytes.size()));
  out.append(bytes);
}

void appendBool(QByteArray &out, bool value) {
  out.append(value ? '\1' : '\0');
}

// Scrambled bytes can have any value, so Base64 turns them into plain text characters. An empty
// password is stored as an empty string.
QByteArray encodePassword(const QString &password, quint16 key) {
  if (password.isEmpty()) {
    return {};
  }
  return ScramblePassword(password.toUtf8(), key).toBase64();
}

// Text that is not whole, valid Base64 gives an empty password rather than an error, so the rest
// of the server's record still loads.
QString decodePassword(const QByteArray &text, quint16 key) {
  if (text.isEmpty() || text.size() % 4 != 0) {
    return {};
  }
  const auto decoded =
      QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) {
    return {};
  }
  return decodeUtf8OrLatin1(UnscramblePassword(*decoded, key));
}

// Reads the fields in the order serversToBytes writes them. On false, problem says where the data
// ended or which length was wrong, and the fields read before that keep their new values.
bool readServer(RecordReader &in, int version, Tserver &server, quint16 key, QString &problem) {
  const auto cut = [&problem](const char *field) {
    problem = QStringLiteral("cut at %1").arg(QLatin1String(field));
    return false;
  };
  if (!in.readBool(server.Enabled)) {
    return cut("Enabled");
  }
  if (!in.readText(server.Name, problem) || !in.readText(server.Host, problem) ||
      !in.readText(server.Port, problem) || !in.readText(server.Connections, problem)) {
    return false;
  }
  if (!in.readBool(server.LoginRequired)) {
    return cut("LoginRequired");
  }
  if (!in.readText(server.UserName, problem)) {
    return false;
  }
  QByteArray password;
  if (!in.readBytes(password, problem)) {
    return false;
  }
  server.Password = decodePassword(password, key);
  // Flags that the file's version does not have are not read, so the server keeps the values it
  // came with.
  if (version > 1) {
    if (!in.readBool(server.UseSSL)) {
      return cut("UseSSL");
    }
    if (!in.readBool(server.SelectGroup)) {
      return cut("SelectGroup");
    }
  }
  if (version > 2 && !in.readBool(server.UseArticle)) {
    return cut("UseArticle");
  }
  return true;
}

// Returns the byte after "Ver", or 0 for data without that mark. In the second case the position
// is back at the start, because such data begins directly with the group count.
int readVersion(RecordReader &in) {
  if (in.remaining() <= 3) {
    return 0;
  }
  quint8 byte = 0;
  for (char expected : {'V', 'e', 'r'}) {
    if (!in.readByte(byte) || byte != static_cast<quint8>(expected)) {
      in.seek(0);
      return 0;
    }
  }
  if (!in.readByte(byte)) {
    in.seek(0);
    return 0;
  }
  return byte;
}

} // namespace

// Writes all the flags, as the current version demands. An empty list gives 8 bytes: "Ver", the
// version byte and a group count of zero.
QByteArray serversToBytes(const TMultiservers &servers, quint16 key) {
  QByteArray out("Ver");
  out.append(static_cast<char>(ServersFileVersion));
  appendInt32(out, static_cast<qint32>(servers.size()));
  for (const Tserversarray &group : servers) {
    appendInt32(out, static_cast<qint32>(group.size()));
    for (const Tserver &server : group) {
      appendBool(out, server.Enabled);
      appendBytes(out, server.Name.toUtf8());
      appendBytes(out, server.Host.toUtf8());
      appendBytes(out, server.Port.toUtf8());
      appendBytes(out, server.Connections.toUtf8());
      appendBool(out, server.LoginRequired);
      appendBytes(out, server.UserName.toUtf8());
      appendBytes(out, encodePassword(server.Password, key));
      appendBool(out, server.UseSSL);
      appendBool(out, server.SelectGroup);
      appendBool(out, server.UseArticle);
    }
  }
  return out;
}

TServersLoadResult serversFromBytes(const QByteArray &data, TMultiservers &servers, quint16 key) {
  TServersLoadResult result;
  // Old entries go first, so after damage the list holds nothing from before, only what this data
  // yielded.
  servers.clear();
  RecordReader in(data);
  result.Version = readVersion(in);
  const auto damaged = [&result](const QString &problem) {
    result.Complete = false;
    result.Problem = problem;
    return result;
  };

  qint32 groupCount = 0;
  if (!in.readInt32(groupCount)) {
    return damaged(data.isEmpty() ? QStringLiteral("the file is empty")
                                  : QStringLiteral("cut before the group count"));
  }
  if (groupCount < 0) {
    return damaged(QStringLiteral("negative group count %1").arg(groupCount));
  }
  // Every group needs at least its four-byte count: a larger count cannot be
  // true, so only what could be there is allocated.
  const qint64 groupsPossible = in.remaining() / 4 + 1;
  // The one group beyond what fits makes a false count run into the end. With 8 bytes left and
  // 1000 groups announced, 3 are allocated, and at the latest the read of the third count fails
  // and reports the damage.
  servers.resize(std::min<qint64>(groupCount, groupsPossible));
  const qint64 recordSize = minimumRecordSize(result.Version);

  for (qsizetype g = 0; g < servers.size(); ++g) {
    qint32 serverCount = 0;
    if (!in.readInt32(serverCount)) {
      return damaged(QStringLiteral("cut before the server count of group %1").arg(g + 1));
    }
    if (serverCount < 0) {
      return damaged(
          QStringLiteral("negative server count %1 in group %2").arg(serverCount).arg(g + 1));
    }
    Tserversarray &group = servers[g];
    // The same bound for servers: with 58 bytes left in a version 3 file, at most 58 / 29 + 1 = 3
    // records are allocated, whatever the count says.
    group.resize(std::min<qint64>(serverCount, in.remaining() / recordSize + 1));
    for (qsizetype s = 0; s < group.size(); ++s) {
      QString problem;
      if (!readServer(in, result.Version, group[s], key, problem)) {
        return damaged(
            QStringLiteral("server %1 of group %2: %3").arg(s + 1).arg(g + 1).arg(problem));
      }
    }
    if (group.size() < serverCount) {
      return damaged(QStringLiteral("group %1 announces %2 servers, the file is shorter")
                         .arg(g + 1)
                         .arg(serverCount));
    }
  }
  if (servers.size() < groupCount) {
    return damaged(QStringLiteral("%1 groups announced, the file is shorter").arg(groupCount));
  }
  // Surplus bytes are only noted in Problem; Complete is left alone, so the caller still treats
  // the load as a success.
  if (in.remaining() > 0) {
    result.Problem = QStringLiteral("%1 bytes after the last group ignored").arg(in.remaining());
  }
  return result;
}

quint16 serverPasswordKey() {
  // Keeps the low 16 bits of the option, so 65537 acts as 1.
  return static_cast<quint16>(Options.ServerPasswordKey & 0xFFFF);
}

bool LoadServers(const QString &FileName) {
  return loadServersFrom(FileName, Servers, serverPasswordKey());
}

// False does not mean an empty list: when the file cannot be opened servers is empty, but after
// damage it keeps the part that was read.
bool loadServersFrom(const QString &FileName, TMultiservers &servers, quint16 key) {
  servers.clear();
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly)) {
    transmitmsg(
        false,
        QStringLiteral("Server list %1 could not be read: %2").arg(FileName, file.errorString()),
        2);
    return false;
  }
  const QByteArray data = readAtMost(file, kMaxFileSize);
  const TServersLoadResult result = serversFromBytes(data, servers, key);
  if (!result.Complete) {
    transmitmsg(false,
                QStringLiteral("Server list %1 is cut or damaged (%2); %3 server groups kept.")
                    .arg(FileName, result.Problem)
                    .arg(servers.size()),
                2);
    return false;
  }
  if (!result.Problem.isEmpty()) {
    transmitmsg(true, QStringLiteral("Server list %1: %2").arg(FileName, result.Problem), 0);
  }
  return true;
}

// The key must be the one later given to loadServersFrom, since the file does not record it and a
// wrong key yields wrong passwords without an error.
bool saveServersTo(const TMultiservers &servers, const QString &Folder, const QString &FileName,
                   QString *error, quint16 key) {
  const QString path = QDir(Folder).filePath(FileName);
  // The passwords in it are only scrambled: the file is the user's alone,
  // from its first byte on.
  return replaceFileContents(path, path + QStringLiteral(".tmp"), serversToBytes(servers, key),
                             error, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool SaveServers(const QString &Folder, const QString &FileName, QString *error) {
  return saveServersTo(Servers, Folder, FileName, error, serverPasswordKey());
}
