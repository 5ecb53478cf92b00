// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

class Clock;
class RandomSource;
class Shell;

// The routines the window's load sequence is made of, apart from the window
// itself (see CenterOnScreen.h).

// The maker's home page, opened on about one start in a hundred.
inline constexpr char16_t HomePageAddress[] = u"https://pressling.example/";

// The folders the shell knows by a name of their own.
enum class SpecialFolder
{
    Desktop = 0,
};

// The path of a special folder as the shell hands it over: a buffer of 512
// characters holding the path, a NUL, then blanks. Cutting it is the caller's
// work. "" when the folder cannot be named (an unknown one, or no desktop
// folder on this machine).
QString SpecialFolderPath(SpecialFolder folder);

// The desktop folder with one trailing "/"; the home folder with one trailing
// "/" on a machine without a desktop folder.
QString DefaultOutputFolder();

// Whether a file or folder stands at `path`. Never fails.
bool PathExists(const QString &path);

// The whole number from 1 to 100 that the draw r (0 <= r < 1) stands for.
int HomePageDraw(double r);

// Seeds the generator with the time of day and opens the home page, detached,
// when the draw is 7.
void MaybeOpenHomePage(const Clock &clock, RandomSource &random, Shell &shell);
