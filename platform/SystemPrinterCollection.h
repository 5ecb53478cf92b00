// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/PrinterCollection.h"

#include <functional>
#include <memory>
#include <QString>
#include <vector>

// The printers this program can print on: the virtual printer "Quillmark PDF
// Writer" first, when its program stands beside the application, then the
// printers of the system's print service when a front end brings them (the
// window does; the command line prints on the virtual printer alone and so
// needs no printing widgets). The virtual printer's paper is its job's, the
// run's (Printer::setJob), never looked up here.
class SystemPrinterCollection : public PrinterCollection
{
public:
    // The print service's printers: their names, and one opened by name.
    struct PrintService
    {
        std::function<QStringList()> names;
        std::function<std::unique_ptr<Printer>(const QString &name)> open;
    };

    explicit SystemPrinterCollection(QString applicationFolder, PrintService service = {});
    ~SystemPrinterCollection() override;

    // The folder of a private printer key, for the virtual printer's program
    // to follow; empty for the user's own key.
    void setKeyFolder(QString folder) { m_keyFolder = std::move(folder); }

    QStringList deviceNames() override;
    // Throws RuntimeError for a position outside the latest list.
    void makeCurrent(int position) override;
    Printer *current() override { return m_current.get(); }

private:
    struct Listed
    {
        QString name;
        QString program; // the virtual printer's program; "" for a system printer
    };

    QString virtualPrinterProgram() const; // "" when it is not installed

    QString m_applicationFolder;
    PrintService m_service;
    QString m_keyFolder;
    std::vector<Listed> m_listed;
    std::unique_ptr<Printer> m_current;
};
