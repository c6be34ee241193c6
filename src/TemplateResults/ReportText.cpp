// SPDX-License-Identifier: GPL-3.0-or-later
#include "TemplateResults/ReportText.h"

QString WithPlainLineEnds(const QString& boxText) {
    QString text = boxText;
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

QStringList TextLines(const QString& text) {
    const QString normalised = WithPlainLineEnds(text);
    if (normalised.isEmpty())
        return {};
    QStringList lines = normalised.split(QLatin1Char('\n'));
    // The line end of the last line leaves an empty piece behind it, which is no line.
    if (lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

QByteArray SavedReportBytes(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

QFont ReportFont() {
    QFont font;
    // Courier New where it is installed, else a face with its widths (Liberation Mono), else
    // a common fixed-pitch face; failing all of them the font matcher's fixed-pitch choice.
    font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                      QStringLiteral("DejaVu Sans Mono")});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}
