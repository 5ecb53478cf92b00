// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QPointer>

class QFocusFrame;
class QWidget;

// A ring in the desktop's selection colour around the control of `window`
// that has the keyboard focus. The plain desktop style marks it with a faint
// outline that is easy to lose, and Return, Enter and Space act on it. The
// skin draws its own ring, so a skinned window needs none.
class FocusRing : public QObject
{
    Q_OBJECT

public:
    explicit FocusRing(QWidget &window);

    // The control the ring surrounds now, if any.
    QWidget *ringed() const;

private:
    void follow(QWidget *focused);

    QWidget &m_window;
    QPointer<QFocusFrame> m_frame;
};
