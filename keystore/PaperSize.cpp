// SPDX-License-Identifier: GPL-3.0-or-later

#include "keystore/PaperSize.h"

#include "keystore/PdfWriterKey.h"
#include "keystore/RegistryStore.h"

#include <QFile>
#include <QRegularExpression>
#include <QSize>

using namespace Qt::StringLiterals;

namespace PaperSize {

namespace {

// The papers of the system's paper library, in whole points as it and
// Ghostscript measure them, with the names people know them by. The ISO
// papers are measured in millimetres, the American ones in inches; a paper
// whose name is its size has no other name.
enum class Unit
{
    Millimetre,
    Inch,
};

// `width` and `height` are always whole points. `unit` only chooses how label() measures them. An
// empty `humanName` makes label() show the size alone.
struct Named
{
    const char16_t *name;
    const char16_t *humanName;
    int width;
    int height;
    Unit unit = Unit::Millimetre;
};

// Lets the American rows end in Inch; the ISO rows take the millimetre default.
constexpr Unit Inch = Unit::Inch;

// names() lists the papers in this order, and find() returns the first row whose name matches.
constexpr Named Papers[] = {
    {u"a0", u"A0", 2384, 3370},
    {u"a1", u"A1", 1684, 2384},
    {u"a2", u"A2", 1191, 1684},
    {u"a3", u"A3", 842, 1191},
    {u"a4", u"A4", 595, 842},
    {u"a5", u"A5", 420, 595},
    {u"a6", u"A6", 297, 420},
    {u"a7", u"A7", 210, 297},
    {u"a8", u"A8", 148, 210},
    {u"a9", u"A9", 105, 148},
    {u"a10", u"A10", 74, 105},
    {u"b0", u"B0", 2835, 4008},
    {u"b1", u"B1", 2004, 2835},
    {u"b2", u"B2", 1417, 2004},
    {u"b3", u"B3", 1001, 1417},
    {u"b4", u"B4", 709, 1001},
    {u"b5", u"B5", 499, 709},
    {u"b6", u"B6", 354, 499},
    {u"c5", u"C5 envelope", 459, 649},
    {u"dl", u"DL envelope", 312, 624},
    {u"letter", u"Letter", 612, 792, Inch},
    {u"note", u"Note", 540, 720, Inch},
    {u"legal", u"Legal", 612, 1008, Inch},
    {u"executive", u"Executive", 522, 756, Inch},
    {u"halfletter", u"Half letter", 396, 612, Inch},
    {u"statement", u"Statement", 396, 612, Inch},
    {u"tabloid", u"Tabloid", 792, 1224, Inch},
    {u"11x17", u"", 792, 1224, Inch},
    {u"ledger", u"Ledger", 1224, 792, Inch},
    {u"folio", u"Folio", 612, 936, Inch},
    {u"quarto", u"Quarto", 610, 780},
    {u"10x14", u"", 720, 1008, Inch},
};

const Named *find(const QString &name)
{
    // Spaces at either end and letter case are ignored, so " Letter " finds the row "letter".
    const QString wanted = name.trimmed().toLower();
    for (const Named &paper : Papers) {
        if (wanted == QStringView(paper.name))
            return &paper;
    }
    return nullptr;
}

QString measured(int points, Unit unit)
{
    // Millimetres are rounded to whole numbers: A4's 595 points give 595 × 25.4 / 72 = 209.9,
    // shown as "210"; its 842 points give 297.04, shown as "297".
    if (unit == Unit::Millimetre)
        return QString::number(qRound(points * 25.4 / 72));
    // Inches keep up to four significant digits with no trailing zeros: Letter's 612 points give
    // "8.5", and its 792 give "11".
    return QString::number(points / 72.0, 'g', 4);
}

// The first word that is not part of a comment.
QString firstWordOf(const QString &file)
{
    QFile config(file);
    // A file that is missing or cannot be read gives "", the same as a file with no paper named in
    // it.
    if (!config.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QStringList lines = QString::fromUtf8(config.readAll()).split(u'\n');
    for (QString line : lines) {
        // Everything from the first "#" on is dropped, and a line left blank is skipped, so the
        // first real line decides the result.
        line = line.section(u'#', 0, 0).trimmed();
        if (!line.isEmpty())
            return line.section(QRegularExpression(u"\\s+"_s), 0, 0);
    }
    return {};
}

} // namespace

std::optional<QSize> fromName(const QString &name)
{
    if (const Named *paper = find(name))
        return QSize(paper->width, paper->height);
    return std::nullopt;
}

QString label(const QString &name)
{
    const Named *paper = find(name);
    // An unknown name is returned untouched, in the letter case it came in.
    if (!paper)
        return name;
    const QString size = u"%1 x %2 %3"_s.arg(measured(paper->width, paper->unit),
                                             measured(paper->height, paper->unit),
                                             paper->unit == Unit::Millimetre ? u"mm"_s : u"in"_s);
    const QString human = QString::fromUtf16(paper->humanName);
    // A paper with no human name, such as 11x17, shows its size alone: 792 and 1224 points give
    // "11 x 17 in".
    return human.isEmpty() ? size : human + u", "_s + size;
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
    // PAPERSIZE wins over any file even when it names an unknown paper; nameForPdfWriter() checks
    // the name afterwards and falls through to "a4".
    if (!variable.isEmpty())
        return variable;
    QString file = qEnvironmentVariable("PAPERCONF");
    // An empty PAPERCONF counts as unset.
    if (file.isEmpty())
        file = u"/etc/papersize"_s;
    return firstWordOf(file);
}

QString nameForPdfWriter(const RegistryStore &store)
{
    // A missing value reads as "". It fails fromName() like any unknown word, so the search moves
    // on to the system's paper.
    const QString chosen = store.readValue(PdfWriterKey::KeyPath, PdfWriterKey::PaperSize)
                               .value_or(QString())
                               .trimmed()
                               .toLower();
    if (fromName(chosen))
        return chosen;
    const QString system = systemName().trimmed().toLower();
    if (fromName(system))
        return system;
    // "a4" is in Papers, so the name returned here always has a size.
    return u"a4"_s;
}

QSize forPdfWriter(const RegistryStore &store)
{
    // nameForPdfWriter() only returns names that fromName() knows, so dereferencing the result
    // here never meets an empty optional.
    return *fromName(nameForPdfWriter(store));
}

} // namespace PaperSize
