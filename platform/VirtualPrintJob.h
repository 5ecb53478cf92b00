// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/PrintJob.h"

#include <QProcess>

// A page on its way through the printer program. The job (see
// PrintJobDescription) is spooled to a file that has no name (it goes when
// the job goes, however the program ends) and becomes the program's
// standard input. The program runs in a
// group of its own, bounded in memory as Ghostscript is, and dies with this
// program. The job takes its exit status and its last line of complaint as
// its end.
class VirtualPrintJob : public PrintJob
{
    Q_OBJECT

public:
    // What the program may take of the address space, as Ghostscript may.
    static constexpr qint64 MemoryLimit = qint64(2) << 30;

    // `keyFolder`: the folder of a private printer key for the program to
    // read where the PDF goes from; empty for the user's own key.
    explicit VirtualPrintJob(QString program, QString keyFolder = {});
    // Stops a program still at work: nobody is left to learn how it ends.
    ~VirtualPrintJob() override;

    // Spools the job (PrintJobDescription::write()) and starts the program
    // on it. Throws RuntimeError when the spool file cannot be written.
    void start(const QByteArray &job);

private:
    void programFinished(int exitCode, QProcess::ExitStatus status);
    void programError(QProcess::ProcessError error);
    void stopProgram();

    QString m_program;
    QString m_keyFolder;
    int m_spool = -1;
    qint64 m_pid = 0;
    QProcess m_process;
};
