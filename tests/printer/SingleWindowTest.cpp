// SPDX-License-Identifier: GPL-3.0-or-later

#include "printer/SingleWindow.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Three claims share one runtime folder: the first of a kind wins, a second of the same kind loses
// and makes the first emit raiseRequested, and a different kind claims freely.
TEST(SingleWindow, theFirstShowsTheWindowALaterOneBringsItForwardAndAnotherKindIsFree)
{
    QTemporaryDir runtime;
    // Pointing XDG_RUNTIME_DIR at a fresh temporary folder means nothing left by another test or
    // run is in it.
    const ScopedEnvironment environment("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    SingleWindow first(u"preferences"_s);
    QSignalSpy raised(&first, &SingleWindow::raiseRequested);
    ASSERT_TRUE(first.claim());

    SingleWindow later(u"preferences"_s);
    EXPECT_FALSE(later.claim());
    // The raise may arrive later, so the check accepts a count already at one or waits up to five
    // seconds for it.
    EXPECT_TRUE(raised.count() == 1 || raised.wait(5000));
    // Exactly one raise: a single losing claim asks only once.
    EXPECT_EQ(raised.count(), 1);

    SingleWindow other(u"another window"_s);
    EXPECT_TRUE(other.claim());
}

TEST(SingleWindow, aClosedWindowLeavesItsKindFree)
{
    QTemporaryDir runtime;
    const ScopedEnvironment environment("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    {
        // The first window ends with this block before the next one claims, so destroying a
        // SingleWindow gives up its kind.
        SingleWindow closed(u"preferences"_s);
        ASSERT_TRUE(closed.claim());
    }
    SingleWindow next(u"preferences"_s);
    EXPECT_TRUE(next.claim());
}

} // namespace
