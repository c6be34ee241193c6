// SPDX-License-Identifier: GPL-3.0-or-later
#include "Metrics_Papers/Widgets/WindowAccessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>
#include <QVariant>
#include <QWidget>

namespace {

// The dynamic property that marks a widget for the factory below, with the role it takes.
const char* const AnnouncedRole = "gapscoreAccessibleRole";

// Qt gives a plain top-level QWidget the role of a client area ("filler" on AT-SPI) and a
// QFrame that of a border ("frame"): the widgets marked here get the role they play instead.
QAccessibleInterface* MarkedWidgets(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr)
        return nullptr;
    const QVariant role = widget->property(AnnouncedRole);
    if (!role.isValid())
        return nullptr;
    return new QAccessibleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
}

void Mark(QWidget* widget, QAccessible::Role role) {
    static const bool installed = [] {
        QAccessible::installFactory(&MarkedWidgets);
        return true;
    }();
    (void)installed;
    widget->setProperty(AnnouncedRole, static_cast<int>(role));
}

} // namespace

void AnnounceAsWindow(QWidget* window) {
    // A window's accessible name is its title (QAccessibleWidget reads it for windows).
    Mark(window, QAccessible::Window);
}

void AnnounceAsPanel(QWidget* panel, const QString& name) {
    Mark(panel, QAccessible::Grouping);
    panel->setAccessibleName(name);
}
