#pragma once

#include <QByteArray>
#include <QString>

// Text and HTML clean-up routines. Stateless; any thread.

// Every blank-separated word longer than 40 characters is cut to 40 followed
// by "..."; when a word was cut the words are joined with single blanks,
// otherwise Text comes back unchanged.
QString ShortenLongWords(const QString &Text);

// Plain text of an RSS item description: line breaks become " - ", tags and
// line ends go, runs of blanks before tags and blanks collapse, the five XML
// entities are decoded.
QString HtmlToPlainText(const QString &Html);

// Plain text of the list-style descriptions of one NZB index site's feeds;
// a leading "ID:" and "Name:" line is dropped.
QString HtmlListToPlainText(const QString &Html);

// Deletes every "<...>"; a "<" that no ">" follows ends the stripping.
QString StripHtmlTags(const QString &S);

// Deletes every "<a href=...>" and every "</a>" (case-sensitive).
QString StripHtmlLinks(const QString &S);

// One pass: '"' "&quot;", '&' "&amp;", '\'' "&apos;", '<' "&lt;", '>' "&gt;".
QString XmlEscape(const QString &S);

// Replaces "&quot;", "&amp;", "&apos;", "&lt;", "&gt;" in this order, each
// over the whole text (so "&amp;lt;" becomes "<").
QString XmlUnescape(const QString &S);

// Removes the first UTF-8 byte-order mark, decodes S as UTF-8 and writes it in
// code page 437; characters that code page lacks become Replacement.
QByteArray Utf8ToCp437(const QByteArray &S, const QByteArray &Replacement);

// Text of a string read from one of the program's files: UTF-8 when the bytes
// are valid UTF-8, otherwise Latin-1 (files written by older 8-bit editions).
QString decodeUtf8OrLatin1(const QByteArray &bytes);
