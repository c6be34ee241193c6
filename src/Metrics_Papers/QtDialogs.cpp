#include "Metrics_Papers/QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {

// Message texts keep their carriage returns as built; the box shows each as a line break.
QString ShownText(const std::string& text) {
    QString shown = QString::fromStdString(text);
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

QMessageBox::StandardButton ShowBox(QMessageBox::Icon icon, const QString& title,
                                    const std::string& text, QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, title, ShownText(text), buttons, QApplication::activeWindow());
    // Plain text: a field's content is shown in messages and must never be read as markup.
    box.setTextFormat(Qt::PlainText);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

void QtDialogs::Beep() {
    QApplication::beep();
}

void QtDialogs::Warning(const std::string& text) {
    ShowBox(QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Ok);
}

bool QtDialogs::Confirm(const std::string& text) {
    return ShowBox(QMessageBox::Question, QStringLiteral("Confirm"), text,
                   QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void QtDialogs::Error(const std::string& text) {
    ShowBox(QMessageBox::Critical, QApplication::applicationName(), WithFullStop(text),
            QMessageBox::Ok);
}

std::optional<std::string> QtDialogs::ChooseSaveFile(const std::string& suggestedName,
                                                     const std::string& filter) {
    // QFileDialog asks before an existing file is replaced.
    const QString chosen = QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(),
                                                        QString::fromStdString(suggestedName),
                                                        QString::fromStdString(filter));
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.toStdString();
}

bool QtDialogs::ChoosePrinter(QPrinter& printer) {
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
}

void QtDialogs::PreviewPages(QPrinter& printer, const std::function<void(QPrinter&)>& paint) {
    QPrintPreviewDialog preview(&printer, QApplication::activeWindow());
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&paint](QPrinter* target) { paint(*target); });
    preview.exec();
}
