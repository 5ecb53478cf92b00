/*
 * Paper names, their sizes in points, and the choice of paper for the PDF writer. A fixed table
 * backs lookups by name. The paper used is the one stored under the PDF writer's key when the
 * table knows it; otherwise the system default from PAPERSIZE or a paper file, and failing both,
 * A4.
 */
#include "platform/keystore/PaperSize.h"

#include "platform/keystore/PdfWriterKey.h"
#include "platform/keystore/RegistryStore.h"

#include <QFile>
#include <QRegularExpression>
#include <QSize>

using namespace Qt::StringLiterals;

namespace PaperSize {

namespace {

// The papers of the system's paper library, in whole points as it and
// Ghostscript measure them.
struct Named
{
    const char16_t *name;
    int width;
    int height;
};

// Sizes are width then height. "ledger" is the only entry wider than it is tall, and some names
// share a size, such as "halfletter" and "statement".
constexpr Named Papers[] = {
    {u"a0", 2384, 3370},       {u"a1", 1684, 2384},      {u"a2", 1191, 1684},
    {u"a3", 842, 1191},        {u"a4", 595, 842},        {u"a5", 420, 595},
    {u"a6", 297, 420},         {u"a7", 210, 297},        {u"a8", 148, 210},
    {u"a9", 105, 148},         {u"a10", 74, 105},        {u"b0", 2835, 4008},
    {u"b1", 2004, 2835},       {u"b2", 1417, 2004},      {u"b3", 1001, 1417},
    {u"b4", 709, 1001},        {u"b5", 499, 709},        {u"b6", 354, 499},
    {u"c5", 459, 649},         {u"dl", 312, 624},        {u"letter", 612, 792},
    {u"note", 540, 720},       {u"legal", 612, 1008},    {u"executive", 522, 756},
    {u"halfletter", 396, 612}, {u"statement", 396, 612}, {u"tabloid", 792, 1224},
    {u"11x17", 792, 1224},     {u"ledger", 1224, 792},   {u"folio", 612, 936},
    {u"quarto", 610, 780},     {u"10x14", 720, 1008},
};

// The first word that is not part of a comment.
QString firstWordOf(const QString &file)
{
    QFile config(file);
    if (!config.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QStringList lines = QString::fromUtf8(config.readAll()).split(u'\n');
    for (QString line : lines) {
        // Everything from "#" on is a comment and lines left empty are skipped, so "  # x"
        // followed by "a4 tall" gives "a4". An unreadable file gives "".
        line = line.section(u'#', 0, 0).trimmed();
        if (!line.isEmpty())
            return line.section(QRegularExpression(u"\\s+"_s), 0, 0);
    }
    return {};
}

} // namespace

std::optional<QSize> fromName(const QString &name)
{
    // Names are matched after trimming and lowering case, so " A4" finds 595 x 842.
    const QString wanted = name.trimmed().toLower();
    for (const Named &paper : Papers) {
        if (wanted == QStringView(paper.name))
            return QSize(paper.width, paper.height);
    }
    return std::nullopt;
}

QStringList names()
{
    QStringList all;
    for (const Named &paper : Papers)
        all.append(QString::fromUtf16(paper.name));
    return all;
}

QString systemName()
{
    const QString variable = qEnvironmentVariable("PAPERSIZE").trimmed();
    // A set PAPERSIZE wins even when the table does not know its name; nameForPdfWriter() checks
    // the name.
    if (!variable.isEmpty())
        return variable;
    QString file = qEnvironmentVariable("PAPERCONF");
    if (file.isEmpty())
        file = u"/etc/papersize"_s;
    return firstWordOf(file);
}

QString nameForPdfWriter(const RegistryStore &store)
{
    const QString chosen = store.readValue(PdfWriterKey::KeyPath, PdfWriterKey::PaperSize)
                               .value_or(QString())
                               .trimmed()
                               .toLower();
    // A stored name the table does not know, or no stored name at all, falls through to the
    // system's paper.
    if (fromName(chosen))
        return chosen;
    const QString system = systemName().trimmed().toLower();
    if (fromName(system))
        return system;
    // A4 is in the table, so every name returned here is one fromName() knows.
    return u"a4"_s;
}

QSize forPdfWriter(const RegistryStore &store)
{
    // The dereference holds because nameForPdfWriter() only returns names that fromName() finds.
    return *fromName(nameForPdfWriter(store));
}

} // namespace PaperSize
