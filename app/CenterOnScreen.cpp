// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/CenterOnScreen.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

void centre(QWidget &window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The window system places whole pixels: the half pixel rounds.
    window.move(CentredPosition(screen->geometry(), window.frameGeometry().size()).toPoint());
}

// The window system frames a window only once it is shown, and its frame is
// known a moment later; centred by its own size until then, the window would
// sit half a title bar low. This centres it once more when its frame is known.
class CentreByFrame : public QObject
{
public:
    explicit CentreByFrame(QWidget &window) : QObject(&window), m_window(window)
    {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        const auto type = event->type();
        if ((type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show) &&
            m_window.frameGeometry().size() != m_window.size()) {
            m_window.removeEventFilter(this);
            deleteLater();
            centre(m_window);
        }
        return false;
    }

private:
    QWidget &m_window;
};

} // namespace

QPointF CentredPosition(const QRectF &screen, const QSizeF &window)
{
    return {screen.left() + (screen.width() - window.width()) / 2,
            screen.top() + (screen.height() - window.height()) / 2};
}

void CenterOnScreen(QWidget &window)
{
    centre(window);
    if (window.frameGeometry().size() == window.size())
        new CentreByFrame(window);
}
