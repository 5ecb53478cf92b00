#pragma once

#include "platform/PrintJob.h"

#include <QProcess>
#include <QRectF>
#include <QTemporaryFile>

// A page on its way through the printer program: the picture waits in a
// spool file of its own while the program turns it into the PDF. The job
// takes the program's exit status and its last line of complaint as its end.
class VirtualPrintJob : public PrintJob
{
    Q_OBJECT

public:
    // `keyFolder`: the folder of a private printer key for the program to
    // read its job's values from; empty for the user's own key.
    explicit VirtualPrintJob(QString program, QString keyFolder = {});
    // Stops a program still at work: nobody is left to learn how it ends.
    ~VirtualPrintJob() override;

    // Spools the picture and starts the program on it, the picture to fill
    // `pageRect` (PDF points from the page's top-left corner). Throws
    // RuntimeError when the spool file cannot be written.
    void start(const QByteArray &picture, const QByteArray &format, const QRectF &pageRect);

private:
    void programFinished(int exitCode, QProcess::ExitStatus status);
    void programError(QProcess::ProcessError error);

    QString m_program;
    QString m_keyFolder;
    QTemporaryFile m_spool;
    QProcess m_process;
};
