// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "keystore/PrinterPreferences.h"
#include "platform/HeldFolder.h"

#include <memory>
#include <QString>

class QLockFile;

// The folders of a run that shares nothing with any other: a staging folder
// and a printer key of its own, inside one folder made for this user alone
// under $XDG_RUNTIME_DIR/pressling/ (else $XDG_CACHE_HOME/pressling/runs/).
// The run's printer preferences are written into the run's key when it
// starts, so changes the user makes while it runs do not reach it.
//
// The folder is made once and held (see HeldFolder): its files are reached
// through its handle, and a folder removed or put elsewhere meanwhile is
// never made again. It records the process groups of the run's children, and
// goes when the run ends; one left by a run that was killed is removed by the
// next run that starts, after what is left of its children has been killed.
class PrivateRun
{
public:
    // `preferences`: the printer's, as the run read them when it began.
    explicit PrivateRun(const PrinterPreferences &preferences);
    ~PrivateRun();
    PrivateRun(const PrivateRun &) = delete;
    PrivateRun &operator=(const PrivateRun &) = delete;

    // "" when the run's folders stand; otherwise why they could not be made.
    QString error() const { return m_error; }
    // "" unless the runtime folder was passed over; then why, in one line,
    // for the user to read.
    QString notice() const { return m_notice; }

    // The run's folder by its own name.
    QString folder() const { return m_folder.path(); }
    // Through the run folder's handle, with a trailing "/".
    QString stagingFolder() const { return m_staging.handlePath() + u'/'; }
    // The key by its name, checked before every entry along with the run's
    // folder; and through its handle, for the printer program, which reads
    // it at a moment of its own.
    QString keyFolder() const { return m_key.path(); }
    QString keyHandlePath() const { return m_key.handlePath(); }

    // Where the runs' folders are made; `notice` receives why the runtime
    // folder was passed over, when it was.
    static QString base(QString *notice = nullptr);

private:
    static void removeAbandoned(const HeldFolder &base);

    HeldFolder m_base;
    HeldFolder m_folder;
    HeldFolder m_staging;
    HeldFolder m_key;
    int m_groups = -1;
    QString m_name;
    QString m_error;
    QString m_notice;
    std::unique_ptr<QLockFile> m_lock;
};
