// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>

// Lets the user stop the folder scans under way (Escape in the window): each
// ends at its next pause and keeps the files it has added. A scan begun after
// the stop runs as usual.
class ScanStop
{
public:
    class Watch
    {
    public:
        bool stopped() const { return *m_stopped; }

    private:
        friend class ScanStop;
        explicit Watch(std::shared_ptr<const bool> stopped) : m_stopped(std::move(stopped)) {}

        std::shared_ptr<const bool> m_stopped;
    };

    // Taken by a scan as it begins.
    Watch watch() const { return Watch(m_current); }

    // Stops every scan that has taken a watch so far.
    void stop()
    {
        *m_current = true;
        m_current = std::make_shared<bool>(false);
    }

private:
    std::shared_ptr<bool> m_current = std::make_shared<bool>(false);
};
