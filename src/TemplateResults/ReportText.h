// SPDX-License-Identifier: GPL-3.0-or-later
// The report as text: its lines, its bytes in a saved file and its font.
#pragma once

#include <QByteArray>
#include <QFont>
#include <QString>
#include <QStringList>

// The text of a text box with its paragraph and line separators written as "\n".
QString WithPlainLineEnds(const QString& boxText);

// The lines of a text in which every line is followed by a line end ("\n"; the paragraph and
// line separators of a text box count as line ends too). Text after the last line end is one
// more line; an empty text has no line.
QStringList TextLines(const QString& text);

// A saved report: every line in order, as UTF-8, each followed by carriage return and line
// feed; nothing else. No line gives no byte.
QByteArray SavedReportBytes(const QStringList& lines);

// The fixed-pitch face of the report, on screen and on paper ("Courier New", or the
// fixed-pitch font that stands in for it). The caller sets the size.
QFont ReportFont();
