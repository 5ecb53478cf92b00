// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/StartupRoutines.h"

#include "keystore/UserFolders.h"
#include "platform/Clock.h"
#include "platform/RandomSource.h"
#include "platform/Shell.h"

#include <cmath>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {
constexpr qsizetype PathBufferSize = 512;
constexpr int HomePageNumber = 7;
} // namespace

QString SpecialFolderPath(SpecialFolder folder)
{
    // Only the desktop can be named; any other folder gives "".
    if (folder != SpecialFolder::Desktop)
        return {};
    // The desktop location is named even where the folder was never made;
    // only a folder that is really there counts.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (desktop.isEmpty() || !QFileInfo(desktop).isDir())
        return {};
    // Path, a NUL, then blanks up to 512 characters. A path of 511 characters or more gets no
    // blanks.
    QString buffer = desktop + QChar(0);
    if (buffer.size() < PathBufferSize)
        buffer += QString(PathBufferSize - buffer.size(), u' ');
    return buffer;
}

QString DefaultOutputFolder()
{
    const QString buffer = SpecialFolderPath(SpecialFolder::Desktop);
    // Cuts at the last NUL: "/home/u/Desktop" with its padding becomes "/home/u/Desktop/". An
    // empty buffer has no NUL and falls back to the home folder.
    const qsizetype end = buffer.lastIndexOf(QChar(0));
    QString folder = end >= 0 ? buffer.left(end) : UserFolders::home();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

bool PathExists(const QString &path)
{
    return QFileInfo::exists(path);
}

int HomePageDraw(double r)
{
    // Maps r to 1..100: r = 0.065 gives floor(6.5) + 1 = 7. Draws from 0.06 up to just below 0.07
    // therefore open the page.
    return static_cast<int>(std::floor(r * 100)) + 1;
}

void MaybeOpenHomePage(const Clock &clock, RandomSource &random, Shell &shell)
{
    // Seeded with the second of the day, so two starts within the same second draw the same
    // number.
    random.seed(clock.secondsSinceMidnight());
    if (HomePageDraw(random.next()) == HomePageNumber)
        shell.openDetached(QString::fromUtf16(HomePageAddress));
}
