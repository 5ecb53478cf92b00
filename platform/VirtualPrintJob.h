// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/ChildProcess.h"
#include "platform/PrintJob.h"

// A page on its way through the printer program. The job (see
// PrintJobDescription) is spooled to a file that has no name (it goes when
// the job goes, however the program ends) and becomes the program's
// standard input. The program runs as a ChildProcess: in a group of its
// own, bounded in memory as Ghostscript is, and killed with this program (a
// job whose run has gone must never publish). The job takes its exit status
// and its last line of complaint as its end.
class VirtualPrintJob : public PrintJob
{
    Q_OBJECT

public:
    // What the program may take of the address space, as Ghostscript may.
    static constexpr qint64 MemoryLimit = qint64(2) << 30;

    // `keyFolder`: the folder of a private printer key for the program to
    // read where the PDF goes from; empty for the user's own key.
    explicit VirtualPrintJob(QString program, QString keyFolder = {});
    // Stops a program still at work, without waiting for it: nobody is left
    // to learn how it ends.
    ~VirtualPrintJob() override;

    // Spools the job (PrintJobDescription::write()) and starts the program
    // on it. Throws RuntimeError when the spool file cannot be written.
    void start(const QByteArray &job);

private:
    void programEnded(int status);

    QString m_program;
    QString m_keyFolder;
    ChildProcess m_process;
};
