// SPDX-License-Identifier: GPL-3.0-or-later
#include "gapscore/Windows/StartUp.h"

#include <QApplication>
#include <QDirIterator>
#include <QIcon>
#include <QLocale>

#include "Metrics_Papers/NumberFormat.h"
#include "Metrics_Papers/Widgets/QtDialogs.h"
#include "TemplateResults/TfrmTemplateResults.h"
#include "gapscore/ProgramVersion.h"
#include "gapscore_Form/NormativeDataFile.h"
#include "gapscore_Form/TfrmTemplate.h"

namespace {

// The program's icon in every size it is installed in (data/icons, compiled in as resources).
QIcon ProgramIcon() {
    QIcon icon;
    QDirIterator files(QStringLiteral(":/icons"), {QStringLiteral("*.png")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
        icon.addFile(files.next());
    return icon;
}

} // namespace

int RunWindows(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QString::fromLatin1(ProgramVersion));
    // The desktop entry this program belongs to (task bars match windows to it) and its icon.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(DesktopApplicationId));
    QApplication::setWindowIcon(ProgramIcon());
    // Numbers in reports and messages use the user's decimal separator.
    SetDecimalSeparator(QLocale::system().decimalPoint().toStdString());

    QtDialogs dialogs;
    // The worksheet first: it is the main window. Its creation reports its own errors (a
    // data file that cannot be read) and start-up goes on.
    TfrmTemplate frmTemplate(dialogs, ChooseDataPlace());
    // The results window, hidden until the first Compute.
    TfrmTemplateResults frmTemplateResults(dialogs, dialogs);
    // Compute shows the results window; "Return to Worksheet" shows the worksheet again.
    frmTemplate.SetResultsWindow(&frmTemplateResults);
    frmTemplateResults.SetWorksheet(&frmTemplate);

    frmTemplate.show(); // places the focus
    return application.exec();
}
