// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/LeftoverProcesses.h"

#include "support/TestFiles.h"

#include <csignal>
#include <cstdio>
#include <QDir>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Process
{
    pid_t pid = 0;
    pid_t parent = 0;
    char state = '?';
    QByteArray name;
};

// Every process beneath `root`, read from /proc, parents before children.
std::vector<Process> descendants(pid_t root)
{
    std::vector<Process> all;
    const QStringList ids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &id : ids) {
        bool number = false;
        const pid_t pid = id.toInt(&number);
        if (!number)
            continue;
        // "pid (name) state parent ...": the name may hold spaces and brackets.
        const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
        const qsizetype open = stat.indexOf('('), close = stat.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() < 2 || fields[0].isEmpty())
            continue;
        all.push_back(
            {pid, pid_t(fields[1].toInt()), fields[0][0], stat.mid(open + 1, close - open - 1)});
    }
    std::vector<Process> below;
    std::vector<pid_t> parents{root};
    for (size_t next = 0; next < parents.size(); ++next) {
        for (const Process &process : all) {
            if (process.parent == parents[next]) {
                below.push_back(process);
                parents.push_back(process.pid);
            }
        }
    }
    return below;
}

} // namespace

void LeftoverProcesses::adoptOrphans()
{
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
        std::perror("prctl(PR_SET_CHILD_SUBREAPER)");
}

void LeftoverProcesses::stopAll()
{
    const pid_t self = ::getpid();
    // Killing a process hands its children to this one, so this goes on
    // until nothing is left beneath it (or something will not die).
    for (int round = 0; round < 100; ++round) {
        const std::vector<Process> below = descendants(self);
        if (below.empty())
            return;
        for (const Process &process : below) {
            if (process.state == 'Z')
                continue;
            std::fprintf(stderr, "stopping process %d (%s), left running by the test\n",
                         int(process.pid), process.name.constData());
            ::kill(process.pid, SIGKILL);
        }
        for (const Process &process : below) {
            if (process.parent == self)
                ::waitpid(process.pid, nullptr, 0);
        }
    }
}
