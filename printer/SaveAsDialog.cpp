// SPDX-License-Identifier: GPL-3.0-or-later

#include "SaveAsDialog.h"

#include <QApplication>
#include <QFileDialog>

using namespace Qt::StringLiterals;

QString askWhereToSave(const QString &proposal)
{
    QFileDialog dialog(nullptr, u"Save PDF File As"_s, QString(), u"PDF files (*.pdf)"_s);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(u"pdf"_s);
    if (!proposal.isEmpty())
        dialog.selectFile(proposal);
    // The dialog is all this program shows, so its end ends the event loop.
    QObject::connect(&dialog, &QDialog::finished, qApp, &QCoreApplication::exit);
    dialog.open();
    if (QApplication::exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}
