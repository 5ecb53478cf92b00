#pragma once

#include "platform/PrinterCollection.h"

#include <memory>
#include <QString>
#include <vector>

class RegistryStore;

// The printers this program can print on: the virtual printer "Quillmark PDF
// Writer" first, when its program stands beside the application, then the
// printers of the system's print service.
class SystemPrinterCollection : public PrinterCollection
{
public:
    SystemPrinterCollection(QString applicationFolder, const RegistryStore &store);
    ~SystemPrinterCollection() override;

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
    const RegistryStore &m_store;
    std::vector<Listed> m_listed;
    std::unique_ptr<Printer> m_current;
};
