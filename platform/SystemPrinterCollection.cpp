// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/SystemPrinterCollection.h"

#include "keystore/PdfWriterKey.h"
#include "platform/RuntimeError.h"
#include "platform/VirtualPrinter.h"

#include <QFileInfo>
#include <utility>

using namespace Qt::StringLiterals;

SystemPrinterCollection::SystemPrinterCollection(QString applicationFolder, PrintService service)
    : m_applicationFolder(std::move(applicationFolder)), m_service(std::move(service))
{}

SystemPrinterCollection::~SystemPrinterCollection() = default;

QString SystemPrinterCollection::virtualPrinterProgram() const
{
    // The virtual printer counts as installed only when this path is a regular file that may be
    // executed; otherwise the empty result keeps it off the list.
    const QString program = m_applicationFolder + u'/' + PdfWriterKey::ProgramName;
    const QFileInfo info(program);
    return info.isFile() && info.isExecutable() ? program : QString();
}

QStringList SystemPrinterCollection::deviceNames()
{
    // Rebuilt on each call, so positions given to makeCurrent refer to the latest list; the
    // current printer is left as it was.
    m_listed.clear();
    const QString program = virtualPrinterProgram();
    // Put first, so when installed the virtual printer is always position 0.
    if (!program.isEmpty())
        m_listed.push_back({PdfWriterKey::DeviceName, program});
    // A front end that brings no names function gets the virtual printer alone.
    if (m_service.names) {
        const QStringList system = m_service.names();
        for (const QString &name : system)
            m_listed.push_back({name, QString()});
    }

    QStringList names;
    for (const Listed &printer : m_listed)
        names.append(printer.name);
    return names;
}

void SystemPrinterCollection::makeCurrent(int position)
{
    // Before any deviceNames call the list is empty, so every position throws.
    if (position < 0 || position >= int(m_listed.size()))
        throw RuntimeError(u"Subscript out of range"_s);
    const Listed &chosen = m_listed[position];
    // A non-empty program marks the virtual printer; it takes the key folder set at this moment,
    // and a later setKeyFolder does not reach it.
    if (!chosen.program.isEmpty())
        m_current = std::make_unique<VirtualPrinter>(chosen.program, m_keyFolder);
    else
        m_current = m_service.open(chosen.name);
}
