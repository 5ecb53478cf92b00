// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Dialogs.h"

#include <functional>
#include <QList>
#include <QPointer>
#include <QStringList>

class QDialog;
class QFileDialog;
class QWidget;

// The real dialogs: Qt's message box, input dialog and file dialogs, shown
// without a nested event loop (the caller's coroutine resumes when the
// dialog closes). Each is modal to the window it belongs to: the window's
// commands wait while it is open, so no command runs again under its own box
// and boxes do not pile up.
class WidgetDialogs : public Dialogs
{
public:
    QCoro::Task<Answer> messageBox(QString text, BoxStyle style, QString title) override;
    QCoro::Task<Answer> question(QString text, QString title, Dismissal &dismissal) override;
    QCoro::Task<Answer> report(QString text, BoxStyle style, QString title,
                               QString action) override;
    QCoro::Task<int> reportActions(QString text, BoxStyle style, QString title,
                                   QStringList actions) override;
    QCoro::Task<> showText(QString text, QString title) override;
    QCoro::Task<QString> saveFile(QString title, QString name, QString filter) override;
    QCoro::Task<QString> inputBox(QString prompt, QString title, QString defaultText) override;
    QCoro::Task<QStringList> openFiles(QString title, QString filter) override;
    QCoro::Task<QString> browseForFolder(QString title) override;
    void closeOpenDialogs() override;

    // The folder the folder choosers open in, asked afresh each time: the
    // output folder, where a user picking a folder most likely wants to be.
    // One that does not exist is passed over.
    void setFolderStart(std::function<QString()> folder) { m_folderStart = std::move(folder); }
    // The folder the file picker opens in, asked afresh each time: where
    // files were last added from. Without one, or when it is gone, the home
    // folder.
    void setFilesStart(std::function<QString()> folder) { m_filesStart = std::move(folder); }

    // The program's texts break lines with carriage returns (the prompts are
    // shared with the error report, which keeps them); Qt's labels break on
    // line feeds only.
    static QString displayText(const QString &text);

private:
    static QWidget *owner();
    // The box with its action buttons; returns the index of the action
    // pressed, or -1, and in `clicked` the standard button that closed it.
    QCoro::Task<int> showBox(QString text, BoxStyle style, QString title, Dismissal *dismissal,
                             QStringList actions, Answer *clicked);
    QCoro::Task<int> showModal(QPointer<QDialog> dialog);
    QCoro::Task<QStringList> chosenFiles(QPointer<QFileDialog> dialog);

    // The dialogs now on screen, for closeOpenDialogs().
    QList<QPointer<QDialog>> m_open;
    std::function<QString()> m_folderStart;
    std::function<QString()> m_filesStart;
};
