// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/EpsHeader.h"

#include <algorithm>
#include <QFile>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {

// Old Mac (CR) and DOS (CR LF) line ends are line ends too.
class Lines
{
public:
    explicit Lines(QByteArrayView text) : m_rest(text) {}

    bool next(QByteArrayView &line)
    {
        if (m_rest.isEmpty())
            return false;
        qsizetype end = 0;
        while (end < m_rest.size() && m_rest[end] != '\r' && m_rest[end] != '\n')
            ++end;
        line = m_rest.first(end);
        qsizetype skip = end;
        if (end < m_rest.size())
            skip +=
                m_rest[end] == '\r' && end + 1 < m_rest.size() && m_rest[end + 1] == '\n' ? 2 : 1;
        m_rest = m_rest.sliced(skip);
        return true;
    }

private:
    QByteArrayView m_rest;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A number as the DSC comments write one: "12", "-3.5", ".5", "7.", "1e3".
bool isNumber(QByteArrayView text)
{
    qsizetype i = 0;
    const auto digits = [&] {
        const qsizetype start = i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        return i - start;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    qsizetype mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == text.size();
}

// "X0 Y0 X1 Y1" with blanks around and between, a box of some width and height.
std::optional<EpsHeader::Box> boxFrom(QByteArrayView value)
{
    double numbers[4];
    int count = 0;
    qsizetype i = 0;
    while (true) {
        while (i < value.size() && isBlank(value[i]))
            ++i;
        if (i == value.size())
            break;
        const qsizetype start = i;
        while (i < value.size() && !isBlank(value[i]))
            ++i;
        const QByteArrayView word = value.sliced(start, i - start);
        if (count == 4 || !isNumber(word))
            return std::nullopt;
        numbers[count++] = word.toByteArray().toDouble();
    }
    if (count != 4 || numbers[2] - numbers[0] <= 0 || numbers[3] - numbers[1] <= 0)
        return std::nullopt;
    return EpsHeader::Box{numbers[0], numbers[1], numbers[2], numbers[3]};
}

// One kind of box comment: the first usable one in the header, or, when the
// header says "(atend)", the last usable one after the trailer begins.
struct BoxComment
{
    explicit BoxComment(QByteArrayView comment) : name(comment) {}

    QByteArrayView name;
    bool atEnd = false;
    std::optional<EpsHeader::Box> head;
    std::optional<EpsHeader::Box> tail;

    // Whether `line` is this comment; takes its box when it is.
    bool take(QByteArrayView line, bool inHeader, bool inTrailer)
    {
        if (!line.startsWith(name))
            return false;
        const QByteArrayView value = line.sliced(name.size());
        if (inHeader) {
            if (value.contains(QByteArrayView("atend")))
                atEnd = true;
            else if (!head)
                head = boxFrom(value);
        } else if (inTrailer && atEnd) {
            if (const auto box = boxFrom(value))
                tail = box;
        }
        return true;
    }

    // Whether a later line may still give a box.
    bool waitingForTrailer() const { return !head && atEnd; }
};

// A DSC text value: "(a \\(string\\))" as PostScript reads it, anything else
// as it stands; blanks around are dropped.
QString textFrom(QByteArrayView value)
{
    value = value.trimmed();
    QByteArray bytes;
    if (value.size() >= 2 && value.front() == '(' && value.back() == ')') {
        const QByteArrayView inner = value.sliced(1, value.size() - 2);
        for (qsizetype i = 0; i < inner.size(); ++i) {
            char c = inner[i];
            if (c == '\\' && i + 1 < inner.size()) {
                c = inner[++i];
                if (c >= '0' && c <= '7') {
                    int code = c - '0';
                    for (int digits = 1; digits < 3 && i + 1 < inner.size() &&
                                         inner[i + 1] >= '0' && inner[i + 1] <= '7';
                         ++digits)
                        code = code * 8 + (inner[++i] - '0');
                    c = char(code);
                } else if (c == 'n' || c == 'r' || c == 't') {
                    c = ' ';
                }
            }
            bytes += c;
        }
    } else {
        bytes = value.toByteArray();
    }
    QString text = QString::fromUtf8(bytes);
    if (text.contains(QChar::ReplacementCharacter))
        text = QString::fromLatin1(bytes);
    // One line, whatever the bytes: it is handed on in "Name: value" lines.
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control)
            c = u' ';
    return text.simplified();
}

// %%Title and %%Creator of the header.
void findTexts(QByteArrayView postscript, EpsHeader &header)
{
    Lines lines(postscript);
    QByteArrayView line;
    for (qsizetype number = 1; lines.next(line); ++number) {
        if (line.startsWith("%%EndComments") ||
            (number > 1 && !line.startsWith('%') && !line.trimmed().isEmpty()))
            break;
        if (line.startsWith("%%Title:") && header.title.isEmpty())
            header.title = textFrom(line.sliced(8));
        else if (line.startsWith("%%Creator:") && header.creator.isEmpty())
            header.creator = textFrom(line.sliced(10));
    }
}

std::optional<EpsHeader::Box> findBox(QByteArrayView postscript)
{
    BoxComment hiRes{"%%HiResBoundingBox:"};
    BoxComment plain{"%%BoundingBox:"};
    bool inHeader = true;
    bool inTrailer = false;
    Lines lines(postscript);
    QByteArrayView line;
    for (qsizetype number = 1; lines.next(line); ++number) {
        if (inHeader && line.startsWith("%%EndComments")) {
            inHeader = false;
            continue;
        }
        if (inHeader && number > 1 && !line.startsWith('%') &&
            !std::all_of(line.begin(), line.end(), isBlank))
            inHeader = false;
        if (line.startsWith("%%Trailer"))
            inTrailer = true;
        if (!hiRes.take(line, inHeader, inTrailer))
            plain.take(line, inHeader, inTrailer);
        if (!inHeader && !hiRes.waitingForTrailer() && !(plain.waitingForTrailer() && !hiRes.head))
            break;
    }
    for (const auto &box : {hiRes.head, hiRes.tail, plain.head, plain.tail})
        if (box)
            return box;
    return std::nullopt;
}

} // namespace

EpsHeader EpsHeader::parse(QByteArrayView file)
{
    EpsHeader header;
    header.length = file.size();
    if (file.size() >= 4 && qFromLittleEndian<quint32>(file.data()) == 0xC6D3D0C5u) {
        if (file.size() < 12) {
            header.refusal = u"the binary header is damaged"_s;
            return header;
        }
        header.offset = qFromLittleEndian<quint32>(file.data() + 4);
        header.length = qFromLittleEndian<quint32>(file.data() + 8);
        if (header.length == 0) {
            header.refusal = u"the binary header names no PostScript"_s;
            return header;
        }
        if (header.offset + header.length > file.size()) {
            header.refusal = u"the file is cut short"_s;
            return header;
        }
    }
    const QByteArrayView postscript = file.sliced(header.offset, header.length);
    // Anything that does not begin as PostScript would be interpreted as such
    // and might well yield a blank page. A leading Ctrl-D (left by some
    // printer drivers) is allowed.
    if (!postscript.startsWith("%!") && !postscript.startsWith("\x04%!")) {
        header.refusal = u"not a PostScript file"_s;
        return header;
    }
    header.box = findBox(postscript);
    findTexts(postscript, header);
    return header;
}

EpsHeader EpsHeader::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        EpsHeader header;
        header.refusal = u"the file cannot be read"_s;
        return header;
    }
    // Mapped rather than read: only a box deferred to the trailer makes the
    // whole of a large figure count.
    if (file.size() > 0) {
        if (const uchar *mapped = file.map(0, file.size()))
            return parse(QByteArrayView(mapped, file.size()));
    }
    return parse(file.readAll());
}
