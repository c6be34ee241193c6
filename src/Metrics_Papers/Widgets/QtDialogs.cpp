// SPDX-License-Identifier: GPL-3.0-or-later
#include "Metrics_Papers/Widgets/QtDialogs.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QStyle>

#include "Metrics_Papers/Widgets/ScreenFit.h"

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
    // The box sizes itself; it is only kept on the screen.
    KeepDialogOnScreen(&box, false);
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

// Most of the available area, less the frame: room for a page at a readable size.
constexpr double PreviewShareOfScreen = 0.9;

// Opens the preview at most of the screen, showing the page at the width of the window, with
// its commands in reach by keyboard: where the window is too narrow for its toolbar, the
// actions that do not fit are in the toolbar's overflow menu ("»"), and printing and the page
// setup have their keys besides.
void PreparePreview(QPrintPreviewDialog& preview) {
    const QScreen* screen = preview.parentWidget() != nullptr ? preview.parentWidget()->screen()
                                                              : QApplication::primaryScreen();
    if (screen != nullptr) {
        const QRect available = screen->availableGeometry();
        const QSize room = available.size().shrunkBy(FrameMargins(&preview));
        QRect place(QPoint(), (QSizeF(room) * PreviewShareOfScreen).toSize());
        place.moveCenter(available.center());
        preview.setGeometry(place);
    }
    if (auto* fitWidth = preview.findChild<QAction*>(QStringLiteral("fitWidthAction")))
        fitWidth->trigger();
    for (QAction* action : preview.findChildren<QAction*>()) {
        if (action->text() == QPrintPreviewDialog::tr("Print"))
            action->setShortcut(QKeySequence::Print);
        else if (action->text() == QPrintPreviewDialog::tr("Page setup"))
            action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
        else if (action->text() == QPrintPreviewDialog::tr("Zoom in"))
            action->setShortcut(QKeySequence::ZoomIn);
        else if (action->text() == QPrintPreviewDialog::tr("Zoom out"))
            action->setShortcut(QKeySequence::ZoomOut);
        else
            continue;
        // The key is named in the tool tip, where a mouse user finds it.
        action->setToolTip(QStringLiteral("%1 (%2)").arg(
            action->text(), action->shortcut().toString(QKeySequence::NativeText)));
    }
    KeepDialogOnScreen(&preview, false);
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
    // As QFileDialog::getSaveFileName, kept on the screen: the suggested name is selected in its
    // folder, and the dialog asks before an existing file is replaced.
    QFileDialog dialog(QApplication::activeWindow(), QString(),
                       QString::fromStdString(suggestedName), QString::fromStdString(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    KeepDialogOnScreen(&dialog, true);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QList<QUrl> chosen = dialog.selectedUrls();
    if (chosen.isEmpty() || chosen.front().toLocalFile().isEmpty())
        return std::nullopt;
    return chosen.front().toLocalFile().toStdString();
}

bool QtDialogs::ChoosePrinter(QPrinter& printer) {
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    KeepDialogOnScreen(&dialog, true);
    return dialog.exec() == QDialog::Accepted;
}

void QtDialogs::PreviewPages(QPrinter& printer, const std::function<void(QPrinter&)>& paint) {
    QPrintPreviewDialog preview(&printer, QApplication::activeWindow());
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&paint](QPrinter* target) { paint(*target); });
    PreparePreview(preview);
    preview.exec();
}
