// SPDX-License-Identifier: GPL-3.0-or-later
// The print dialog and the print preview, which only the windows show: the Qt side beside the
// Qt-free Dialogs. The windows use the Qt implementation (QtDialogs); tests answer the dialog
// in advance and render the preview's pages into a file, so that nothing blocks on a dialog.
#pragma once

#include <functional>

class QPrinter;

class PrintDialogs {
public:
    virtual ~PrintDialogs() = default;

    // The platform's print dialog over printer (printer, copies, pages): true when the user
    // chose to print, the choices then set in printer.
    virtual bool ChoosePrinter(QPrinter& printer) = 0;
    // The platform's print preview of the pages that paint lays out on a printer; returns when
    // the preview is closed.
    virtual void PreviewPages(QPrinter& printer, const std::function<void(QPrinter&)>& paint) = 0;
};
