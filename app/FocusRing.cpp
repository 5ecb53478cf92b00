// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/FocusRing.h"

#include <QApplication>
#include <QFocusFrame>
#include <QWidget>

FocusRing::FocusRing(QWidget &window) : QObject(&window), m_window(window)
{
    // The frame lives among the window's controls and goes with them.
    m_frame = new QFocusFrame(&window);
    // The frame paints itself in its window-text colour.
    QPalette palette = m_frame->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Active, QPalette::Highlight));
    m_frame->setPalette(palette);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { follow(now); });
    follow(QApplication::focusWidget());
}

QWidget *FocusRing::ringed() const
{
    return m_frame ? m_frame->widget() : nullptr;
}

void FocusRing::follow(QWidget *focused)
{
    if (!m_frame)
        return;
    // Focus that goes to a dialog leaves the ring where it was: the control
    // is focused again when the dialog closes.
    if (focused && focused->window() != &m_window)
        return;
    // The ring sits beside the control, among its siblings: the window
    // itself has none.
    m_frame->setWidget(focused == &m_window ? nullptr : focused);
}
