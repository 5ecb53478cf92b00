#pragma once

#include "platform/Dialogs.h"

#include <QTextStream>

// Dialogs without a window. Every entry's failure is printed on its own line
// by the batch converter, so error boxes and the closing "Done." say nothing
// here; any other warning (another copy holding the staging files) goes to
// the error output. Questions are answered No, choosers are cancelled.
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
