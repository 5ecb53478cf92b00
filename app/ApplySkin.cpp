// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/ApplySkin.h"

#include "app/SkinFramework.h"
#include "platform/FileOps.h"
#include "platform/RuntimeError.h"

#include <QCheckBox>
#include <QDebug>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QWidget>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// What the recolouring changes on one widget, to put it back.
struct PlainLook
{
    // Held as a QPointer, so restore skips a widget destroyed after it was recoloured instead of
    // touching it.
    QPointer<QWidget> widget;
    QPalette palette;
    bool autoFill;
};

// Only frames, labels, check boxes and option buttons take the face colour; every other control
// keeps the palette it has.
bool takesButtonFace(QWidget *control)
{
    return qobject_cast<QGroupBox *>(control) || qobject_cast<QLabel *>(control) ||
           qobject_cast<QCheckBox *>(control) || qobject_cast<QRadioButton *>(control);
}

// The old palette and fill flag are recorded before either changes, so restore can put back both;
// the fill flag must be set for the new Window colour to be painted at all.
void paintButtonFace(QWidget &widget, std::vector<PlainLook> &plain)
{
    plain.push_back({&widget, widget.palette(), widget.autoFillBackground()});
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, QGuiApplication::palette().color(QPalette::Button));
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

void restore(const std::vector<PlainLook> &plain)
{
    for (const PlainLook &look : plain) {
        if (!look.widget)
            continue;
        look.widget->setPalette(look.palette);
        look.widget->setAutoFillBackground(look.autoFill);
    }
}

} // namespace

QString SkinFilePath(const QString &applicationFolder)
{
    return applicationFolder + u"/x/o.cjs"_s;
}

bool ApplySkin(QWidget &window, SkinFramework &skin, const QString &applicationFolder)
{
    // Without the file nothing is recoloured and skin is never called, so the caller gets false
    // with the window as it was.
    if (!FileExists(SkinFilePath(applicationFolder)))
        return false;

    std::vector<PlainLook> plain;
    const QString plainStyleSheet = window.styleSheet();
    try {
        // The face colour goes on first, so wherever the skin leaves a
        // background alone it shows the desktop's face colour, not white.
        paintButtonFace(window, plain);
        // findChildren searches recursively, so a label or check box inside a group box is
        // recoloured too.
        const QList<QWidget *> controls = window.findChildren<QWidget *>();
        for (QWidget *control : controls)
            if (takesButtonFace(control))
                paintButtonFace(*control, plain);
        skin.loadSkin(SkinFilePath(applicationFolder), u""_s);
        // The OR keeps whatever apply options the skin already has and adds ApplyToWindow.
        skin.setApplyOptions(skin.applyOptions() | SkinFramework::ApplyToWindow);
        skin.setApplyToNewWindows(true);
        skin.setRejectFaultySkin(true);
        skin.applyTo(window);
        return true;
    } catch (const RuntimeError &error) {
        // Half a skin looks broken; the plain look is whole.
        restore(plain);
        // Palettes come back through restore; the style sheet comes back from the copy taken
        // before the try began.
        window.setStyleSheet(plainStyleSheet);
        qWarning().noquote() << "pressling: the skin was not applied:" << error.description();
        return false;
    }
}
