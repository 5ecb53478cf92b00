#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <utility>
#include <vector>

// Sets and unsets environment variables for the life of the object, then puts
// back each one as it was before the first change, set or not.
class ScopedEnvironment
{
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const char *name, const QByteArray &value) { set(name, value); }
    ~ScopedEnvironment()
    {
        for (auto saved = m_saved.rbegin(); saved != m_saved.rend(); ++saved) {
            if (saved->had)
                qputenv(saved->name, saved->value);
            else
                qunsetenv(saved->name);
        }
    }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

    void set(const char *name, const QByteArray &value)
    {
        save(name);
        qputenv(name, value);
    }

    void unset(const char *name)
    {
        save(name);
        qunsetenv(name);
    }

private:
    struct Saved
    {
        const char *name;
        bool had;
        QByteArray value;
    };

    void save(const char *name)
    {
        for (const Saved &saved : m_saved)
            if (qstrcmp(saved.name, name) == 0)
                return;
        m_saved.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
    }

    std::vector<Saved> m_saved;
};
