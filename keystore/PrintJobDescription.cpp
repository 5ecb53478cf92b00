// SPDX-License-Identifier: GPL-3.0-or-later

#include "keystore/PrintJobDescription.h"

#include <array>
#include <QHash>
#include <QList>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

using Kind = PrintJobDescription::Kind;
using Colour = PrintJobDescription::Colour;
using Page = PdfWriterOptions::Page;
using Compression = PdfWriterOptions::Compression;

// Each table pairs a value with the word a job line uses for it. write() reads a table from value
// to word, and parse() reads it from word to value.
template <typename Value> using Words = std::array<std::pair<Value, const char *>, 4>;

constexpr Words<Kind> KindWords{
    {{Kind::Jpeg, "jpeg"}, {Kind::Png, "png"}, {Kind::Pam, "pam"}, {Kind::Pdf, "pdf"}}};
constexpr std::array<std::pair<Colour, const char *>, 3> ColourWords{
    {{Colour::Grey, "grey"}, {Colour::Rgb, "rgb"}, {Colour::Cmyk, "cmyk"}}};

template <typename Table, typename Value> QByteArray wordOf(const Table &table, Value value)
{
    for (const auto &[known, word] : table) {
        if (known == value)
            return word;
    }
    return {};
}

// The word must match exactly, letter case included. On no match, `value` is left as it was and
// false is returned.
template <typename Table, typename Value>
bool valueOf(const Table &table, const QByteArray &word, Value &value)
{
    for (const auto &[known, spelt] : table) {
        if (word == spelt) {
            value = known;
            return true;
        }
    }
    return false;
}

QByteArray number(double value)
{
    // Twelve significant digits in the shortest form: 595 is written "595", and 0.5 is written
    // "0.5".
    return QByteArray::number(value, 'g', 12);
}

// "%" and the characters that would end or bend a line, as %XX.
QByteArray escaped(const QString &text)
{
    QByteArray out;
    for (const char c : text.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        // This works on UTF-8 bytes, so text beyond ASCII passes unchanged. A newline (0x0a)
        // becomes "%0A" and "%" becomes "%25", which take() turns back with fromPercentEncoding.
        // Spaces stay, since a paper name ends its line and Title and Creator fill theirs.
        if (c == '%' || byte < 0x20 || byte == 0x7f)
            out += '%' + QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
        else
            out += c;
    }
    return out;
}

// `count` numbers, each finite; nothing otherwise.
std::optional<QList<double>> numbers(const QByteArray &text, qsizetype count)
{
    const QList<QByteArray> parts = text.split(' ');
    if (parts.size() != count)
        return std::nullopt;
    QList<double> values;
    for (const QByteArray &part : parts) {
        bool ok = false;
        const double value = part.toDouble(&ok);
        if (!ok || !qIsFinite(value))
            return std::nullopt;
        values.append(value);
    }
    return values;
}

// Reads one line's value into the job; false when it is not one of its kind.
bool take(PrintJobDescription &job, const QByteArray &name, const QByteArray &value)
{
    if (name == "Paper") {
        // Paper is "width height name", and the second space ends the numbers. For "595 842 a4",
        // second is 7, the numbers are "595 842" and the name is "a4". With fewer than two spaces,
        // second is -1.
        const qsizetype second = value.indexOf(' ', value.indexOf(' ') + 1);
        const auto size = second > 0 ? numbers(value.left(second), 2) : std::nullopt;
        // Both sides must be at least one point, and something must follow the second space, so
        // the name is never empty.
        if (!size || (*size)[0] < 1 || (*size)[1] < 1 || second + 1 >= value.size())
            return false;
        // int() cuts each side to whole points, so 595.9 becomes 595.
        job.paperPoints = QSize(int((*size)[0]), int((*size)[1]));
        job.paperName = QString::fromUtf8(QByteArray::fromPercentEncoding(value.mid(second + 1)));
        return true;
    }
    if (name == "Page") {
        // The field is set before the word is checked. A false return makes parse() drop the whole
        // job, so a wrong value set here is never returned.
        job.options.page = value == "figure" ? Page::Figure : Page::Paper;
        return value == "figure" || value == "paper";
    }
    if (name == "Resolution") {
        bool ok = false;
        job.options.resolution = value.toInt(&ok);
        return ok && job.options.resolution >= PdfWriterOptions::MinResolution &&
               job.options.resolution <= PdfWriterOptions::MaxResolution;
    }
    if (name == "Compression") {
        job.options.compression = value == "lossless" ? Compression::Lossless : Compression::Jpeg;
        return value == "jpeg" || value == "lossless";
    }
    if (name == "Vector") {
        job.options.vectorPages = value == "1";
        return value == "0" || value == "1";
    }
    if (name == "Rect") {
        const auto rect = numbers(value, 4);
        // x and y may be any finite number, even negative; only the width and the height must be
        // positive.
        if (!rect || !((*rect)[2] > 0) || !((*rect)[3] > 0))
            return false;
        job.rect = QRectF((*rect)[0], (*rect)[1], (*rect)[2], (*rect)[3]);
        return true;
    }
    if (name == "Figure") {
        const auto size = numbers(value, 2);
        if (!size || !((*size)[0] > 0) || !((*size)[1] > 0))
            return false;
        job.figure = QSizeF((*size)[0], (*size)[1]);
        return true;
    }
    if (name == "Folder") {
        // Folder is device then inode, both unsigned whole numbers. With any other count of parts
        // both flags stay false, and the line is refused.
        const QList<QByteArray> parts = value.split(' ');
        bool device = false;
        bool inode = false;
        if (parts.size() == 2)
            job.folder = PrintJobDescription::Folder{parts[0].toULongLong(&device),
                                                     parts[1].toULongLong(&inode)};
        return device && inode;
    }
    // Any text is accepted here, so these lines never fail; the escaping done by write() is
    // undone.
    if (name == "Title" || name == "Creator") {
        (name == "Title" ? job.title : job.creator) =
            QString::fromUtf8(QByteArray::fromPercentEncoding(value));
        return true;
    }
    if (name == "Kind")
        return valueOf(KindWords, value, job.kind);
    if (name == "Colour")
        return valueOf(ColourWords, value, job.colour);
    // Any name not handled above is refused, and with it the whole job.
    return false;
}

} // namespace

QByteArray PrintJobDescription::write() const
{
    QByteArray out;
    const auto line = [&out](const char *name, const QByteArray &value) {
        out += name;
        out += ": ";
        out += value;
        out += '\n';
    };
    // The lines go out in a fixed order, but parse() accepts them in any order.
    line("Paper", number(paperPoints.width()) + ' ' + number(paperPoints.height()) + ' ' +
                      escaped(paperName));
    line("Page", options.page == Page::Figure ? "figure" : "paper");
    line("Resolution", QByteArray::number(options.resolution));
    line("Compression", options.compression == Compression::Lossless ? "lossless" : "jpeg");
    line("Vector", options.vectorPages ? "1" : "0");
    // Rect, Figure, Folder, Title and Creator are optional. They are left out when absent or
    // empty, and parse() does not ask for them.
    if (rect) {
        line("Rect", number(rect->x()) + ' ' + number(rect->y()) + ' ' + number(rect->width()) +
                         ' ' + number(rect->height()));
    }
    if (figure)
        line("Figure", number(figure->width()) + ' ' + number(figure->height()));
    if (folder)
        line("Folder",
             QByteArray::number(folder->device) + ' ' + QByteArray::number(folder->inode));
    if (!title.isEmpty())
        line("Title", escaped(title));
    if (!creator.isEmpty())
        line("Creator", escaped(creator));
    line("Kind", wordOf(KindWords, kind));
    line("Colour", wordOf(ColourWords, colour));
    // An empty line ends the header. The page's bytes follow as they are, so the page may hold any
    // byte, newlines included.
    out += '\n';
    out += page;
    return out;
}

std::optional<PrintJobDescription> PrintJobDescription::parse(QByteArray bytes, QString *error)
{
    // These are the lines write() always puts out; each must be present for a job to parse.
    static const QList<QByteArray> Required{"Paper",  "Page", "Resolution", "Compression",
                                            "Vector", "Kind", "Colour"};
    PrintJobDescription job;
    QList<QByteArray> seen;
    qsizetype at = 0;
    // `number` counts the header's lines from 1 for the error message.
    for (int number = 1;; ++number) {
        const qsizetype end = bytes.indexOf('\n', at);
        // With no newline left the header never ended, so empty input and a job without its empty
        // line are both refused.
        if (end < 0) {
            *error = u"the job ends before its empty line"_s;
            return std::nullopt;
        }
        const QByteArray line = bytes.mid(at, end - at);
        at = end + 1;
        if (line.isEmpty())
            break;
        const qsizetype colon = line.indexOf(": ");
        const QByteArray name = colon > 0 ? line.left(colon) : line;
        // A colon at 0 means an empty name. A name seen before is refused even when both values
        // agree, so no line can override an earlier one.
        if (colon <= 0 || seen.contains(name) || !take(job, name, line.mid(colon + 2))) {
            *error = u"line %1 of the job is not understood: %2"_s.arg(number).arg(
                QString::fromUtf8(line.left(80)));
            return std::nullopt;
        }
        seen.append(name);
    }
    for (const QByteArray &name : Required) {
        if (!seen.contains(name)) {
            *error = u"the job has no %1 line"_s.arg(QString::fromLatin1(name));
            return std::nullopt;
        }
    }
    // The page may be large: it keeps the bytes it came in, less the lines.
    job.page = std::move(bytes);
    // `at` is the offset just past the empty line's newline, so removing that many bytes leaves
    // the page alone.
    job.page.remove(0, at);
    return job;
}
