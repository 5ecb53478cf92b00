#include "app/CenterOnScreen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QPointF CentredPosition(const QRectF &screen, const QSizeF &window)
{
    return {screen.left() + (screen.width() - window.width()) / 2,
            screen.top() + (screen.height() - window.height()) / 2};
}

void CenterOnScreen(QWidget &window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The window system places whole pixels: the half pixel rounds.
    window.move(CentredPosition(screen->geometry(), window.frameGeometry().size()).toPoint());
}
