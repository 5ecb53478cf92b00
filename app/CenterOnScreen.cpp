#include "app/CenterOnScreen.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

void moveToCentre(QWidget &window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The window system places whole pixels: the half pixel rounds.
    window.move(CentredPosition(screen->geometry(), window.frameGeometry().size()).toPoint());
}

// A window's frame is known only once the window is shown, and a window
// manager puts its own around it later still; centred by its bare size, the
// framed window stands off by half the frame's extra (half a title bar).
// So the first show, move or resize that finds a frame centres the window
// again, by the frame. A window that never gets one stays as it was put.
class CentreOnceFramed : public QObject
{
public:
    explicit CentreOnceFramed(QWidget &window) : QObject(&window), m_window(window)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (watched == &m_window &&
            (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize) &&
            m_window.frameGeometry().size() != m_window.size()) {
            m_window.removeEventFilter(this);
            moveToCentre(m_window);
            deleteLater();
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
    moveToCentre(window);
    new CentreOnceFramed(window);
}
