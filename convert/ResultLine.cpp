// SPDX-License-Identifier: GPL-3.0-or-later

#include "convert/ResultLine.h"

#include "convert/EntryConverter.h"

#include <dirent.h>
#include <memory>
#include <QFile>
#include <QStringList>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// How many bytes the UTF-8 sequence at `at` takes, or 0 when it is not a
// valid one (a stray continuation byte, an overlong form, a surrogate, a
// code point past U+10FFFF, or a sequence cut short).
qsizetype validSequence(const QByteArray &bytes, qsizetype at)
{
    const auto byte = [&](qsizetype k) { return uchar(bytes[at + k]); };
    const uchar lead = byte(0);
    qsizetype length = 0;
    char32_t lowest = 0;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        lowest = 0x80;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        lowest = 0x800;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        lowest = 0x10000;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    for (qsizetype k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(k) & 0x3F);
    }
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

QString escaped(const QByteArray &bytes)
{
    QByteArray line;
    line.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        const uchar c = uchar(bytes[at]);
        if (c == '\\') {
            line += "\\\\";
        } else if (c == '\n') {
            line += "\\n";
        } else if (c == '\t') {
            line += "\\t";
        } else if (c == '\r') {
            line += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            line += "\\x" + QByteArray::number(c, 16).rightJustified(2, '0');
        } else if (c < 0x80) {
            line += char(c);
        } else if (const qsizetype length = validSequence(bytes, at); length > 0) {
            line += bytes.mid(at, length);
            at += length;
            continue;
        } else {
            line += "\\x" + QByteArray::number(c, 16).rightJustified(2, '0');
        }
        ++at;
    }
    return QString::fromUtf8(line);
}

// The one name in `folder` that reads as `name`; `name` as it is encoded when
// there is none or more than one.
QByteArray namesakeIn(const QByteArray &folder, const QString &name)
{
    const std::unique_ptr<DIR, int (*)(DIR *)> listing(::opendir(folder.constData()), ::closedir);
    QByteArray found;
    int matches = 0;
    if (listing) {
        while (const dirent *entry = ::readdir(listing.get())) {
            if (QFile::decodeName(entry->d_name) == name) {
                found = entry->d_name;
                ++matches;
            }
        }
    }
    return matches == 1 ? found : QFile::encodeName(name);
}

// A name that is not valid UTF-8 reaches the program with U+FFFD in place of
// the bytes it could not read, and so cannot be encoded back. The folder it
// was listed from still holds the real name: look it up there, part by part.
QByteArray realBytes(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat status
    {
    };
    if (!path.contains(QChar::ReplacementCharacter) || ::lstat(encoded.constData(), &status) == 0)
        return encoded;
    const QStringList parts = path.split(u'/');
    QByteArray built;
    for (qsizetype k = 0; k < parts.size(); ++k) {
        const QByteArray folder = k == 0 ? "."_ba : built.isEmpty() ? "/"_ba : built;
        if (k > 0)
            built += '/';
        const QString &part = parts[k];
        built += part.contains(QChar::ReplacementCharacter) ? namesakeIn(folder, part)
                                                            : QFile::encodeName(part);
    }
    return built;
}

} // namespace

QString ResultLine::pathField(const QString &path)
{
    return escaped(realBytes(path));
}

QString ResultLine::textField(const QString &text)
{
    return escaped(text.toUtf8());
}

QString ResultLine::of(const EntryResult &result)
{
    if (result.converted)
        return u"ok\t"_s + pathField(result.inputPath) + u'\t' + pathField(result.outputPath);
    return u"failed\t"_s + pathField(result.inputPath) + u'\t' +
           QString::number(result.failedStep) + u'\t' + textField(result.reason);
}
