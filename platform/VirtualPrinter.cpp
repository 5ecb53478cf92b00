// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/VirtualPrinter.h"

#include "keystore/PdfWriterKey.h"
#include "platform/RuntimeError.h"
#include "platform/VirtualPrintJob.h"

#include <cmath>
#include <QCoro/QCoroSignal>
#include <utility>

using namespace Qt::StringLiterals;

VirtualPrinter::VirtualPrinter(QString program, QString keyFolder)
    : m_program(std::move(program)), m_keyFolder(std::move(keyFolder))
{}

QString VirtualPrinter::deviceName() const
{
    return PdfWriterKey::DeviceName;
}

QSizeF VirtualPrinter::drawableSize() const
{
    const QSize points = job().paperPoints;
    return QSizeF(std::round(points.width() * DotsPerInch / 72.0),
                  std::round(points.height() * DotsPerInch / 72.0));
}

void VirtualPrinter::drawPicture(const QByteArray &encoded, const QByteArray &format,
                                 const QRectF &target)
{
    if (m_page)
        throw RuntimeError(u"The printer \"%1\" takes one picture per page."_s.arg(deviceName()));
    m_page = Picture{encoded, format, target};
}

QCoro::Task<std::shared_ptr<PrintJob>> VirtualPrinter::endDoc()
{
    if (!m_page)
        throw RuntimeError(u"There is nothing on the page to print."_s);
    const Picture page = std::move(*m_page);
    m_page.reset();

    // Pixels become points by the page's own ratio, so a picture over the
    // whole drawable area covers the whole paper despite the rounding.
    const QSize points = job().paperPoints;
    const QSizeF pixels = drawableSize();
    const double sx = points.width() / pixels.width();
    const double sy = points.height() / pixels.height();
    const QRectF pageRect(page.target.x() * sx, page.target.y() * sy, page.target.width() * sx,
                          page.target.height() * sy);

    PrintJobDescription description = job();
    description.rect = pageRect;
    description.page = page.encoded;
    auto printing = std::make_shared<VirtualPrintJob>(m_program, m_keyFolder);
    printing->start(description.write());
    // Nothing of this printer is touched after the wait: it may have been
    // replaced as the current printer meanwhile.
    while (printing->state() == PrintJob::State::Starting)
        co_await qCoro(printing.get(), &PrintJob::stateChanged);
    co_return printing;
}
