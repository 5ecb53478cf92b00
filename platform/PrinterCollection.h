// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QStringList>

class Printer;

// The printers of the system, in the order the system lists them, and the
// program's current printer. A printer made current stays current until
// another is, for the rest of the program's life.
class PrinterCollection
{
public:
    virtual ~PrinterCollection() = default;

    // Lists the printers afresh; makeCurrent() takes positions in the latest list.
    virtual QStringList deviceNames() = 0;
    virtual void makeCurrent(int position) = 0;

    // nullptr while no printer has been made current.
    virtual Printer *current() = 0;
};
