// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <stdexcept>

// A failure that a command shows in its error report box. The description is
// the one line the box shows, in the words users of the program know
// ("File not found", "Permission denied", ...). The platform's services
// throw it, so it lives here, below the error convention in core/ that
// catches it.
class RuntimeError : public std::runtime_error
{
public:
    explicit RuntimeError(const QString &description)
        : std::runtime_error(description.toStdString()), m_description(description)
    {}

    const QString &description() const noexcept { return m_description; }

private:
    QString m_description;
};
