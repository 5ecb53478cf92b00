// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Dialogs.h"

#include <QTextStream>

// Dialogs without a window: a box's text goes to the error output, questions
// are answered No, choosers are cancelled. The conversion itself shows no
// box on the command line: each entry's failure is its own line.
class ConsoleDialogs : public Dialogs
{
public:
    explicit ConsoleDialogs(QTextStream &errors) : m_errors(errors) {}

    QCoro::Task<Answer> messageBox(QString text, BoxStyle style, QString title) override;
    QCoro::Task<QString> inputBox(QString, QString, QString) override { co_return QString(); }
    QCoro::Task<QStringList> openFiles(QString, QString) override { co_return {}; }
    QCoro::Task<QString> browseForFolder(QString) override { co_return QString(); }

private:
    QTextStream &m_errors;
};
