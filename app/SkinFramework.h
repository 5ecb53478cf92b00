// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QString>

class QWidget;

// The window's skin component. A skin is a Qt style sheet kept in a file; it
// is loaded, configured, then applied to the window once for the rest of the
// run. Loading and applying throw RuntimeError when the skin cannot be used;
// nothing is applied then.
class SkinFramework : public QObject
{
    Q_OBJECT

public:
    // Bits of the apply options. Bits this build does not know are kept, for
    // skins that do.
    static constexpr qint32 ApplyToWindow = 0x1;

    explicit SkinFramework(QObject *parent = nullptr);
    ~SkinFramework() override;

    // Reads the skin from `path`. `scheme` names a colour scheme inside the
    // skin; the skins of this program hold one, named "".
    void loadSkin(const QString &path, const QString &scheme);
    bool isLoaded() const { return m_loaded; }
    const QString &styleSheet() const { return m_styleSheet; }

    qint32 applyOptions() const { return m_applyOptions; }
    void setApplyOptions(qint32 options) { m_applyOptions = options; }

    // Windows opened later (the program's dialogs) wear the skin too.
    bool applyToNewWindows() const { return m_applyToNewWindows; }
    void setApplyToNewWindows(bool on) { m_applyToNewWindows = on; }

    // A skin that Qt cannot parse is refused whole. Qt would otherwise drop
    // it silently, leaving a window recoloured for a skin it never got.
    bool rejectFaultySkin() const { return m_rejectFaultySkin; }
    void setRejectFaultySkin(bool on) { m_rejectFaultySkin = on; }

    // Applies the loaded skin to `window` and its controls.
    void applyTo(QWidget &window);

    // The first complaint Qt has about `styleSheet`, or "" when it parses.
    static QString parseProblem(const QString &styleSheet);

private:
    QString m_styleSheet;
    QString m_skinFile;
    bool m_loaded = false;
    qint32 m_applyOptions = 0;
    bool m_applyToNewWindows = false;
    bool m_rejectFaultySkin = false;
};
