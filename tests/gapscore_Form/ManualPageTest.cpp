// SPDX-License-Identifier: GPL-3.0-or-later
// The manual page's WINDOWS section names every command of both windows: each button shown
// and each item of the results window's menu, and the menu itself, in bold as they appear.
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "Metrics_Papers/ApplicationTexts.h"
#include "RecordingPrinterDialogs.h"
#include "TemplateResults/TfrmTemplateResults.h"
#include "gapscore_Form/TfrmTemplate.h"

namespace {

// A caption as the user reads it: without the mnemonic marks and the blanks at either end.
QString Shown(QString caption) {
    caption.remove(QRegularExpression("&(?!&)"));
    return caption.trimmed();
}

// The texts set in bold (".B text") in the manual page's WINDOWS section.
QStringList BoldInWindowsSection() {
    QFile page(QStringLiteral(GAPSCORE_MANUAL_PAGE));
    if (!page.open(QIODevice::ReadOnly))
        return {};
    QStringList bold;
    bool inSection = false;
    for (const QString& line : QString::fromUtf8(page.readAll()).split('\n')) {
        if (line.startsWith(".SH "))
            inSection = line == ".SH WINDOWS";
        else if (inSection && line.startsWith(".B "))
            bold << line.mid(3).remove('"').replace("\\-", "-").trimmed();
    }
    return bold;
}

// The commands a user sees in the window: its buttons shown, and its menus with their items.
QStringList Commands(QWidget* window) {
    QStringList commands;
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->isVisibleTo(window))
            commands << Shown(button->text());
    for (QMenu* menu : window->findChildren<QMenu*>()) {
        commands << Shown(menu->title());
        for (QAction* item : menu->actions())
            if (!item->isSeparator())
                commands << Shown(item->text());
    }
    commands.removeAll(QString()); // a control without a caption is no command
    return commands;
}

} // namespace

class ManualPageTest : public QObject {
    Q_OBJECT

private slots:
    void everyCommandOfBothWindowsIsInTheManualPage() {
        InitialiseApplicationTexts();
        const QStringList bold = BoldInWindowsSection();
        QVERIFY2(!bold.isEmpty(), GAPSCORE_MANUAL_PAGE);

        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        RecordingPrinterDialogs dialogs;
        TfrmTemplate worksheet(dialogs, folder.path());
        TfrmTemplateResults results(dialogs, dialogs);
        QStringList commands = Commands(&worksheet) + Commands(&results);
        QVERIFY(commands.contains("Compute") && commands.contains("Print All"));
        for (const QString& command : commands)
            QVERIFY2(bold.contains(command), qPrintable("not in the manual page: " + command));
        // And nothing described in bold there that the windows do not have.
        commands.removeDuplicates();
        QStringList unknown = bold;
        for (const QString& command : commands)
            unknown.removeAll(command);
        QVERIFY2(unknown.isEmpty(), qPrintable("not in the windows: " + unknown.join(", ")));
    }
};

QTEST_MAIN(ManualPageTest)
#include "ManualPageTest.moc"
