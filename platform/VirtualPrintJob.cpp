#include "platform/VirtualPrintJob.h"

#include "platform/keystore/IniRegistryStore.h"
#include "platform/RuntimeError.h"

#include <QDir>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

QString number(double value)
{
    return QString::number(value, 'g', 12);
}

} // namespace

VirtualPrintJob::VirtualPrintJob(QString program, QString keyFolder)
    : m_program(std::move(program)), m_keyFolder(std::move(keyFolder))
{
    connect(&m_process, &QProcess::started, this, [this] { advance(State::Printing); });
    connect(&m_process, &QProcess::finished, this, &VirtualPrintJob::programFinished);
    connect(&m_process, &QProcess::errorOccurred, this, &VirtualPrintJob::programError);
}

VirtualPrintJob::~VirtualPrintJob()
{
    disconnect(&m_process, nullptr, this, nullptr);
    if (m_process.state() != QProcess::NotRunning) {
        // The program and anything it started go together.
        if (const qint64 pid = m_process.processId(); pid > 0)
            ::kill(-static_cast<pid_t>(pid), SIGKILL);
        m_process.kill();
    }
}

void VirtualPrintJob::start(const QByteArray &picture, const QByteArray &format,
                            const QRectF &pageRect)
{
    const QString suffix = format.isEmpty() ? QString() : u'.' + QString::fromLatin1(format);
    m_spool.setFileTemplate(QDir::tempPath() + u"/quillmark-job-XXXXXX"_s + suffix);
    if (!m_spool.open() || m_spool.write(picture) != picture.size() || !m_spool.flush())
        throw RuntimeError(u"The print job cannot be spooled: %1"_s.arg(m_spool.errorString()));
    m_spool.close();

    m_process.setProgram(m_program);
    m_process.setArguments({u"--image"_s, m_spool.fileName(), u"--rect"_s,
                            number(pageRect.x()) + u',' + number(pageRect.y()) + u',' +
                                number(pageRect.width()) + u',' + number(pageRect.height())});
    m_process.setStandardOutputFile(QProcess::nullDevice());
    if (!m_keyFolder.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(IniRegistryStore::RootVariable), m_keyFolder);
        m_process.setProcessEnvironment(environment);
    }
    // A group of its own: Ctrl+C at the terminal is the run's to handle (the
    // first lets the current file finish), not a signal to the printer.
    m_process.setChildProcessModifier([] { ::setpgid(0, 0); });
    m_process.start(QIODevice::ReadOnly);
}

void VirtualPrintJob::programFinished(int exitCode, QProcess::ExitStatus status)
{
    if (status == QProcess::NormalExit && exitCode == 0) {
        advance(State::Done);
        return;
    }
    const QStringList lines =
        QString::fromLocal8Bit(m_process.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    QString message = lines.isEmpty() ? QString() : lines.constLast().trimmed();
    if (message.isEmpty()) {
        message = status == QProcess::NormalExit
                      ? u"The printer program ended with status %1."_s.arg(exitCode)
                      : u"The printer program stopped unexpectedly."_s;
    }
    advance(State::Failed, message);
}

void VirtualPrintJob::programError(QProcess::ProcessError error)
{
    // A program that ran and crashed reports through programFinished().
    if (error == QProcess::FailedToStart) {
        advance(State::Failed,
                u"The printer program could not be started: %1"_s.arg(m_process.errorString()));
    }
}
