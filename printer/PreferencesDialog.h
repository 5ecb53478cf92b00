// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "keystore/PdfWriterOptions.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class RegistryStore;

// The preferences of the printer "Quillmark PDF Writer": paper (or a page
// fitted to the figure), resolution, image compression and vector pages.
// It shows what the printer's key holds; OK writes back what was changed in
// it, Cancel writes nothing. While a conversion runs it says that a change
// is for the next one.
class PreferencesDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr const char16_t *FitToFigure = u"Fit to figure";
    // The menu entry that opens this window: its desktop file's name.
    static constexpr const char16_t *DesktopEntry = u"quillmark-pdf-writer-preferences";
    // How often the window looks whether a conversion is running, in ms.
    static constexpr int RunWatchInterval = 1000;

    explicit PreferencesDialog(RegistryStore &store, QWidget *parent = nullptr);

    // Gives the application the menu entry's names; called before the first
    // window is made.
    static void identifyApplication();

    // Writes the choices; stays open and shows why when the key cannot be
    // written.
    void accept() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    QString save();
    void showHintMuted();
    void showWhetherARunIsOn();

    RegistryStore &m_store;
    // What the window showed at first: OK writes only what differs.
    PdfWriterOptions m_firstOptions;
    QString m_firstPaper;

    QComboBox *m_paper;
    QSpinBox *m_resolution;
    QComboBox *m_compression;
    QCheckBox *m_vectorPages;
    QLabel *m_hint;
    QLabel *m_runNotice;
    QLabel *m_problem;
};
