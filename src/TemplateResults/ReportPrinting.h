// SPDX-License-Identifier: GPL-3.0-or-later
// Printing a report: laying its lines out on pages, and sending the pages to the default
// printer as one job.
#pragma once

#include <QMarginsF>
#include <QPageLayout>
#include <QString>

class QPrinter;

// The margins, in points, that printed text keeps from the paper's edges on pages of layout:
// on each side the layout's margin, the printer's hardware margin where it reports one, and at
// least 10 mm, whichever is largest.
QMarginsF PrintedMargins(const QPageLayout& layout);

// Lays text out on printer's pages in an 8-point fixed-pitch font: each line of the text as
// it stands, one under the other from the top of the area inside PrintedMargins, with a new
// page whenever the next line does not fit. A line wider than the page wraps at the right margin
// (at a blank where there is one). A page that would hold nothing but the empty lines at the
// end of the text is not begun. Returns false, with the reason in error, when the printer
// cannot take the pages.
bool PrintText(QPrinter& printer, const QString& text, QString& error);

// Prints text on the default printer as one job named title, through the spooler, with the
// printer's default page size. Returns false, with a message for the user in error, when
// there is no default printer, the pages cannot be made or the printer does not accept the job.
bool PrintOnDefaultPrinter(const QString& text, const QString& title, QString& error);

// Prints text as one job on the printer chosen in the print dialog, with its paper, copies,
// page ranges and sides; where the dialog chose "print to file", writes the pages to that PDF
// file instead (as SaveTextAsPdf). Returns false, with a message for the user in error, when
// the pages cannot be made or the printer does not accept the job.
bool PrintOnChosenPrinter(const QString& text, const QString& title, const QPrinter& chosen,
                          QString& error);

// The paper and margins of the printed report: the default printer's, or, without one, those
// of a new QPrinter.
QPageLayout ReportPageLayout();

// Writes the pages that PrintOnDefaultPrinter would print of text (ReportPageLayout, laid
// out by PrintText) to a PDF file at path, replacing the file whole: on failure an earlier
// file of that name stays as it was, and error receives the reason in words.
bool SaveTextAsPdf(const QString& text, const QString& title, const QString& path, QString& error);
// The same on pages of the given paper and margins.
bool SaveTextAsPdf(const QString& text, const QString& title, const QPageLayout& layout,
                   const QString& path, QString& error);
