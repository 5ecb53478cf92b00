// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>

// The lifetime of an object whose coroutines may outlive it. A command that
// waits (a dialog, a script, a scan) can be suspended when its owner, the
// window, goes away; on waking it must not touch anything of the owner's.
// The owner holds a Lifetime; a coroutine takes a Watch before it waits and
// asks it afterwards. An ErrorTrap does this for every step it runs.
class Lifetime
{
public:
    class Watch
    {
    public:
        bool ended() const { return m_token.expired(); }

    private:
        friend class Lifetime;
        explicit Watch(std::weak_ptr<const int> token) : m_token(std::move(token)) {}

        std::weak_ptr<const int> m_token;
    };

    Lifetime() = default;
    Lifetime(const Lifetime &) = delete;
    Lifetime &operator=(const Lifetime &) = delete;

    Watch watch() const { return Watch(m_token); }

private:
    std::shared_ptr<const int> m_token = std::make_shared<const int>(0);
};
