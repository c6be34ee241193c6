// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing a file's exact bytes in QtTest tests.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtTest>

inline QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<cannot read " + path.toUtf8() + ">";
    return file.readAll();
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}
