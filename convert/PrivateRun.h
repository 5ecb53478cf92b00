#pragma once

#include "platform/keystore/PdfWriterOptions.h"

#include <memory>
#include <QString>

class QLockFile;
class RegistryStore;

// The folders of a run that shares nothing with any other: a staging folder
// and a printer key of its own, inside one folder made for this user alone
// under $XDG_RUNTIME_DIR/pressling/ (else $XDG_CACHE_HOME/pressling/runs/).
// The user's stored printer preferences are copied into the run's key when
// it starts, so changes made while it runs do not reach it. The folder goes
// when the run ends; one left by a run that was killed is removed by the
// next run that starts.
class PrivateRun
{
public:
    // `userKey`: the user's own printer key, whose preferences the run
    // starts from; `options`: the run's output options.
    PrivateRun(const RegistryStore &userKey, const PdfWriterOptions &options);
    ~PrivateRun();
    PrivateRun(const PrivateRun &) = delete;
    PrivateRun &operator=(const PrivateRun &) = delete;

    // "" when the run's folders stand; otherwise why they could not be made.
    QString error() const { return m_error; }

    QString folder() const { return m_folder; }
    QString stagingFolder() const { return m_folder + u"/ps/"; }
    QString keyFolder() const { return m_folder + u"/key"; }

    // Where the runs' folders are made.
    static QString base();

private:
    static void removeAbandoned(const QString &base);

    QString m_folder;
    QString m_error;
    std::unique_ptr<QLockFile> m_lock;
};
