// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ChildGroups.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <exception>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QList>
#include <QThread>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Slots rather than a container: killAll() runs in a terminate handler and
// must neither allocate nor lock. Far more than the most workers a run may
// have, each with a script and a printer program at once.
constexpr int Slots = 4096;
std::atomic<pid_t> groups[Slots];

std::vector<int> records;
std::terminate_handler previousTerminate = nullptr;
bool exitsWatched = false;

struct ProcessFacts
{
    pid_t pid = 0;
    pid_t group = 0;
    char state = '?';
    unsigned long long startTime = 0;
};

// "pid (name) state parent group ... start-time ...": the name may hold
// spaces and brackets, so the fields are counted after its last ")".
bool readFacts(pid_t pid, ProcessFacts &facts)
{
    QFile file(u"/proc/%1/stat"_s.arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = file.readAll();
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return false;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 20 || fields[0].isEmpty())
        return false;
    facts.pid = pid;
    facts.state = fields[0][0];
    facts.group = pid_t(fields[2].toInt());
    facts.startTime = fields[19].toULongLong();
    return true;
}

// Every process of this user, with its group and start time.
std::vector<ProcessFacts> ownProcesses()
{
    std::vector<ProcessFacts> found;
    const QStringList ids = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &id : ids) {
        bool number = false;
        const pid_t pid = id.toInt(&number);
        struct stat owner
        {
        };
        ProcessFacts facts;
        if (number && ::stat(QFile::encodeName(u"/proc/"_s + id).constData(), &owner) == 0 &&
            owner.st_uid == ::geteuid() && readFacts(pid, facts))
            found.push_back(facts);
    }
    return found;
}

void watchExits()
{
    if (exitsWatched)
        return;
    exitsWatched = true;
    previousTerminate = std::set_terminate([] {
        ChildGroups::killAll();
        if (previousTerminate)
            previousTerminate();
        std::abort();
    });
    if (QCoreApplication *application = QCoreApplication::instance())
        QObject::connect(application, &QCoreApplication::aboutToQuit, application,
                         &ChildGroups::endAll);
}

} // namespace

namespace ChildGroups {

void enterOwnGroup(pid_t parent, int deathSignal)
{
    ::setpgid(0, 0);
    // Until it runs its program the child has this program's handlers, which
    // would take the signal for a stop of this program's own.
    ::signal(deathSignal, SIG_DFL);
    ::prctl(PR_SET_PDEATHSIG, deathSignal);
    // The parent may have ended before the signal was asked for.
    if (::getppid() != parent)
        ::_exit(127);
}

void add(pid_t leader)
{
    if (leader <= 0)
        return;
    watchExits();
    for (std::atomic<pid_t> &slot : groups) {
        pid_t free = 0;
        if (slot.compare_exchange_strong(free, leader))
            break;
    }
    ProcessFacts facts;
    if (records.empty() || !readFacts(leader, facts))
        return;
    const QByteArray line =
        QByteArray::number(leader) + ' ' + QByteArray::number(facts.startTime) + '\n';
    for (const int fd : records)
        [[maybe_unused]] const auto written = ::write(fd, line.constData(), size_t(line.size()));
}

void ended(pid_t leader)
{
    if (leader <= 0)
        return;
    for (std::atomic<pid_t> &slot : groups) {
        pid_t held = leader;
        if (slot.compare_exchange_strong(held, 0)) {
            // The group's number stays taken while anything of it lives, so
            // this reaches only what the leader left behind.
            ::kill(-leader, SIGKILL);
            return;
        }
    }
}

void killAll()
{
    for (std::atomic<pid_t> &slot : groups) {
        if (const pid_t leader = slot.load(); leader > 0)
            ::kill(-leader, SIGKILL);
    }
}

void endAll()
{
    killAll();
    std::vector<pid_t> killed;
    for (std::atomic<pid_t> &slot : groups) {
        if (const pid_t leader = slot.exchange(0); leader > 0)
            killed.push_back(leader);
    }
    // A killed process goes at once unless the system holds it in a wait
    // of its own; what is left after that is no longer ours to wait for.
    const QDeadlineTimer deadline(2000);
    while (!killed.empty() && !deadline.hasExpired()) {
        bool alive = false;
        for (const ProcessFacts &process : ownProcesses()) {
            for (const pid_t leader : killed)
                alive = alive || (process.group == leader && process.state != 'Z');
        }
        if (!alive)
            break;
        QThread::msleep(5);
    }
}

void recordIn(int fd)
{
    records.push_back(fd);
}

void stopRecordingIn(int fd)
{
    std::erase(records, fd);
}

void killRecorded(const QByteArray &record)
{
    struct Recorded
    {
        pid_t leader;
        unsigned long long startTime;
    };
    std::vector<Recorded> recorded;
    for (const QByteArray &line : record.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        bool leaderRead = false, timeRead = false;
        if (fields.size() != 2)
            continue;
        const Recorded entry{pid_t(fields[0].toInt(&leaderRead)), fields[1].toULongLong(&timeRead)};
        if (leaderRead && timeRead && entry.leader > 0)
            recorded.push_back(entry);
    }
    if (recorded.empty())
        return;
    const std::vector<ProcessFacts> processes = ownProcesses();
    for (const Recorded &group : recorded) {
        // A leader of another start time means the number went to a new
        // process, which it could only once the old group was all gone.
        bool reused = false;
        for (const ProcessFacts &process : processes)
            reused =
                reused || (process.pid == group.leader && process.startTime != group.startTime);
        if (reused)
            continue;
        for (const ProcessFacts &process : processes) {
            if (process.group == group.leader && process.startTime >= group.startTime)
                ::kill(process.pid, SIGKILL);
        }
    }
}

} // namespace ChildGroups
