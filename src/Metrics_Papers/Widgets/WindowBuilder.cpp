// SPDX-License-Identifier: GPL-3.0-or-later
#include "Metrics_Papers/Widgets/WindowBuilder.h"

#include <QLatin1String>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QWidget>

#include "Metrics_Papers/Widgets/WindowAccessibility.h"

// Creates panels and buttons as children of the given parent, which owns and deletes them, sets
// their fixed geometry and object names, and links finished controls into a Tab chain. The font
// helper changes only its own copy, so a button keeps the family it already had.
QFont PixelFont(QFont font, int pixels, bool bold) {
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QFrame* MakePanel(QWidget* parent, const char* name, const QRect& where, QFrame::Shadow shadow,
                  const QString& announcedAs) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setGeometry(where);
    panel->setFrameStyle(QFrame::Panel | shadow);
    panel->setLineWidth(1);
    AnnounceAsPanel(panel, announcedAs);
    return panel;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption,
                        const QRect& where) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(where);
    button->setFont(PixelFont(button->font(), ButtonFontPixels, true));
    // Outside a QDialog this is off by default, and Enter would then not press the focused button.
    button->setAutoDefault(true);
    return button;
}

void SetTabOrder(std::initializer_list<QWidget*> order) {
    QWidget* previous = nullptr;
    for (QWidget* next : order) {
        // Links neighbours pairwise: for a, b, c it sets a→b, then b→c. An empty or one-item list
        // sets nothing.
        if (previous != nullptr)
            QWidget::setTabOrder(previous, next);
        previous = next;
    }
}
