// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/PointerFeedback.h"

#include "platform/CommandWindow.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QWidget>

PointerFeedback::PointerFeedback(CommandWindow &window, QObject *parent)
    : QObject(parent), m_window(window)
{}

void PointerFeedback::follow(QWidget *widget, Surface surface)
{
    m_surfaces.insert(widget, surface);
    // Without tracking, Qt reports moves only while a button is held.
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
    connect(widget, &QObject::destroyed, this, [this](QObject *gone) { m_surfaces.remove(gone); });
}

void PointerFeedback::watch(QWidget *surface, int state, Reach reach)
{
    follow(surface, {state, reach});
    if (reach == Reach::WholeControl) {
        const QList<QWidget *> parts = surface->findChildren<QWidget *>();
        for (QWidget *part : parts)
            follow(part, {state, reach});
    }
}

bool PointerFeedback::eventFilter(QObject *watched, QEvent *event)
{
    QPointF position;
    if (event->type() == QEvent::MouseMove)
        position = static_cast<QMouseEvent *>(event)->position();
    else if (event->type() == QEvent::Enter)
        position = static_cast<QEnterEvent *>(event)->position();
    else
        return false;

    const auto found = m_surfaces.constFind(watched);
    if (found == m_surfaces.cend())
        return false;
    // A move that a control passes on to its container is not a move over the
    // container's own surface.
    if (found->reach == Reach::OwnSurface &&
        static_cast<QWidget *>(watched)->childAt(position.toPoint()))
        return false;
    if (m_window.mousePointer() != CommandWindow::BusyPointer)
        m_window.setMousePointer(found->state);
    return false;
}
