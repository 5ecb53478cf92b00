// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QtGlobal>
#include <vector>

// Sets and unsets environment variables for the life of the object, then puts
// back each one as it was before the first change, set or not: what a test
// sets for the code under test goes when the test does. A child process
// started meanwhile inherits them; tests run on one thread, so nothing else
// reads the environment in between.
class ScopedEnvironment
{
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const QByteArray &name, const QByteArray &value) { set(name, value); }
    explicit ScopedEnvironment(const QList<QPair<QByteArray, QByteArray>> &entries)
    {
        for (const auto &[name, value] : entries)
            set(name, value);
    }
    ~ScopedEnvironment()
    {
        for (auto saved = m_saved.rbegin(); saved != m_saved.rend(); ++saved) {
            if (saved->had)
                qputenv(saved->name.constData(), saved->value);
            else
                qunsetenv(saved->name.constData());
        }
    }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

    void set(const QByteArray &name, const QByteArray &value)
    {
        save(name);
        qputenv(name.constData(), value);
    }

    void unset(const QByteArray &name)
    {
        save(name);
        qunsetenv(name.constData());
    }

private:
    struct Saved
    {
        QByteArray name;
        bool had;
        QByteArray value;
    };

    void save(const QByteArray &name)
    {
        for (const Saved &saved : m_saved)
            if (saved.name == name)
                return;
        m_saved.push_back(
            {name, qEnvironmentVariableIsSet(name.constData()), qgetenv(name.constData())});
    }

    std::vector<Saved> m_saved;
};
