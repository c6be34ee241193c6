// SPDX-License-Identifier: GPL-3.0-or-later
#include "Metrics_Papers/Widgets/QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStyle>

namespace {

// Message texts keep their carriage returns as built; the box shows each as a line break.
QString ShownText(const std::string& text) {
    QString shown = QString::fromStdString(text);
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

// The box's icon drawn as shapes at the screen's pixel density: the style's own icons are
// 32-pixel images, blurred when a display scale of 2 doubles them.
QPixmap CrispIcon(QMessageBox::Icon icon, int size, qreal pixelRatio) {
    QPixmap pixmap(QSize(size, size) * pixelRatio);
    pixmap.setDevicePixelRatio(pixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPixelSize(static_cast<int>(s * 0.6));
    painter.setFont(font);
    const QRectF whole(0, 0, s, s);
    switch (icon) {
    case QMessageBox::Warning: {
        // An amber triangle with an exclamation mark.
        const QPointF corners[3] = {{s / 2, s * 0.06}, {s * 0.97, s * 0.92}, {s * 0.03, s * 0.92}};
        painter.setPen(QPen(QColor(0x8a, 0x5a, 0x00), s / 24));
        painter.setBrush(QColor(0xf5, 0xb8, 0x00));
        painter.drawPolygon(corners, 3);
        painter.setPen(Qt::black);
        painter.drawText(whole.adjusted(0, s * 0.2, 0, 0), Qt::AlignCenter, QStringLiteral("!"));
        break;
    }
    case QMessageBox::Critical:
    case QMessageBox::Question: {
        // A red circle with a cross, or a blue one with a question mark.
        const bool critical = icon == QMessageBox::Critical;
        painter.setPen(Qt::NoPen);
        painter.setBrush(critical ? QColor(0xc0, 0x1c, 0x28) : QColor(0x1c, 0x5f, 0xc0));
        painter.drawEllipse(whole.adjusted(s * 0.04, s * 0.04, -s * 0.04, -s * 0.04));
        painter.setPen(QPen(Qt::white, s / 9, Qt::SolidLine, Qt::RoundCap));
        if (critical) {
            painter.drawLine(QPointF(s * 0.33, s * 0.33), QPointF(s * 0.67, s * 0.67));
            painter.drawLine(QPointF(s * 0.67, s * 0.33), QPointF(s * 0.33, s * 0.67));
        } else {
            painter.drawText(whole, Qt::AlignCenter, QStringLiteral("?"));
        }
        break;
    }
    default:
        return {};
    }
    return pixmap;
}

QMessageBox::StandardButton ShowBox(QMessageBox::Icon icon, const QString& title,
                                    const std::string& text, QMessageBox::StandardButtons buttons) {
    QWidget* parent = QApplication::activeWindow();
    QMessageBox box(icon, title, ShownText(text), buttons, parent);
    // Plain text: a field's content is shown in messages and must never be read as markup.
    box.setTextFormat(Qt::PlainText);
    // The kind of box (warning, question, error) stays as it is for screen readers and the
    // desktop's sounds; only the picture is replaced.
    if (auto* iconLabel = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"))) {
        const int size = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
        const qreal ratio = parent ? parent->devicePixelRatioF() : qApp->devicePixelRatio();
        const QPixmap crisp = CrispIcon(icon, size, ratio);
        if (!crisp.isNull())
            iconLabel->setPixmap(crisp);
    }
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
