// SPDX-License-Identifier: GPL-3.0-or-later
// RecordingDialogs that are also the windows' PrintDialogs: they answer the print dialog and
// show the print preview's pages as a PDF file, so that no modal dialog blocks a test (needs Qt
// PrintSupport).
#pragma once

#include <QPrinter>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Metrics_Papers/Widgets/PrintDialogs.h"
#include "RecordingDialogs.h"

class RecordingPrinterDialogs : public RecordingDialogs, public PrintDialogs {
public:
    // The printer each print dialog offered first.
    std::vector<std::string> offeredPrinters;
    // What each print dialog chose: a printer (queue name), or "file:" and a path for "Print
    // to file" (a PDF file); default: Cancel.
    std::deque<std::optional<std::string>> printerAnswers;
    // Each preview's pages, rendered into a PDF file of its own instead of onto the screen.
    QStringList previewFiles;

    bool ChoosePrinter(QPrinter& printer) override {
        offeredPrinters.push_back(printer.printerName().toStdString());
        if (printerAnswers.empty())
            return false;
        const std::optional<std::string> answer = printerAnswers.front();
        printerAnswers.pop_front();
        if (!answer)
            return false;
        const QString chosen = QString::fromStdString(*answer);
        if (chosen.startsWith(QStringLiteral("file:"))) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(chosen.mid(5));
        } else {
            printer.setPrinterName(chosen);
        }
        return true;
    }

    void PreviewPages(QPrinter& printer, const std::function<void(QPrinter&)>& paint) override {
        const QString path =
            folder_.filePath(QStringLiteral("preview-%1.pdf").arg(previewFiles.size()));
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        paint(printer);
        previewFiles << path;
    }

private:
    QTemporaryDir folder_;
};
