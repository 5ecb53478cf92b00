// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QHash>
#include <QObject>

class CommandWindow;
class QWidget;

// The pointer over the window: moving over a surface sets the window's pointer
// state that surface stands for (the hand over a command button, the ordinary
// pointer elsewhere), except while the window is busy, whose hourglass stays.
// A surface without a state (the progress bar) leaves the state as it was.
class PointerFeedback : public QObject
{
    Q_OBJECT

public:
    enum class Reach
    {
        // The control and all its parts: the list's rows, header and scroll bars.
        WholeControl,
        // Only the surface between the controls it holds: a move over one of
        // them belongs to that control (or to nobody, for the progress bar).
        OwnSurface,
    };

    PointerFeedback(CommandWindow &window, QObject *parent = nullptr);

    void watch(QWidget *surface, int state, Reach reach);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Surface
    {
        int state;
        Reach reach;
    };

    void follow(QWidget *widget, Surface surface);

    CommandWindow &m_window;
    QHash<QObject *, Surface> m_surfaces;
};
