#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

// Points HOME at another folder for the life of the object, so the desktop
// folder the program finds ($HOME/Desktop) is one the test controls.
class ScopedHome
{
public:
    explicit ScopedHome(const QString &home)
        : m_had(qEnvironmentVariableIsSet("HOME")), m_old(qgetenv("HOME"))
    {
        qputenv("HOME", QFile::encodeName(home));
    }
    ~ScopedHome()
    {
        if (m_had)
            qputenv("HOME", m_old);
        else
            qunsetenv("HOME");
    }
    ScopedHome(const ScopedHome &) = delete;
    ScopedHome &operator=(const ScopedHome &) = delete;

private:
    bool m_had;
    QByteArray m_old;
};
