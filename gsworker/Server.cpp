// SPDX-License-Identifier: GPL-3.0-or-later

#include "Server.h"

#include "Wire.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The PostScript files that ship beside the worker, in ps/ (where the
// rasterising script runs them before a figure), as a full path ending in "/".
const std::string &shippedFolder()
{
    static const std::string folder = [] {
        std::error_code error;
        const auto program = std::filesystem::canonical("/proc/self/exe", error);
        return error ? std::string() : (program.parent_path() / "ps").string() + "/";
    }();
    return folder;
}

// A client has this long to send its job once connected.
constexpr auto RequestWait = std::chrono::seconds(10);
// How often the worker looks whether its socket is still there.
constexpr auto SocketCheck = std::chrono::seconds(1);
// A client that does not read its answer is given up after this long.
constexpr timeval AnswerWait{5, 0};
// Jobs and waiting clients at once; more are turned away.
constexpr std::size_t MostClients = 64;
// The worker could not run the job: as timeout(1) says of itself.
constexpr int NotRun = 125;

void say(const std::string &text)
{
    const std::string line = "pressling-gs-worker: " + text + "\n";
    [[maybe_unused]] const ssize_t ignored = write(2, line.data(), line.size());
}

void closeFd(int &fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

void setLimit(int resource, rlim_t soft, rlim_t hard)
{
    const rlimit limit{soft, hard};
    setrlimit(resource, &limit);
}

} // namespace

Server::Server(std::string socketPath, pid_t parent)
    : m_socket(std::move(socketPath)), m_parent(parent)
{}

Server::~Server()
{
    closeFd(m_signals);
}

int Server::run()
{
    m_self = getpid();
    // Where Ghostscript puts temporary files: TMPDIR, else /tmp.
    const char *temporary = std::getenv("TMPDIR");
    m_temporaryRoot = temporary && *temporary ? temporary : "/tmp";
    routeSignalsToTheLoop();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != m_parent)
        return 0;

    if (const std::string why = m_interpreter.start(); !why.empty()) {
        say(why);
        return 1;
    }
    if (const std::string why = m_socket.listen(); !why.empty()) {
        say(why);
        return 2;
    }
    struct stat input
    {
    };
    m_watchOwner = fstat(0, &input) == 0 && (S_ISFIFO(input.st_mode) || S_ISSOCK(input.st_mode));
    const char ready[] = "ready\n";
    if (write(1, ready, sizeof ready - 1) != sizeof ready - 1) {
        shutDown();
        return 1;
    }
    serve();
    shutDown();
    return 0;
}

void Server::routeSignalsToTheLoop()
{
    // Signals are read in the loop, not handled at any moment; a job's
    // child gets the mask it had before.
    sigset_t handled;
    sigemptyset(&handled);
    for (const int signal : {SIGCHLD, SIGTERM, SIGINT, SIGHUP})
        sigaddset(&handled, signal);
    sigprocmask(SIG_BLOCK, &handled, &m_childMask);
    m_signals = signalfd(-1, &handled, SFD_CLOEXEC | SFD_NONBLOCK);
    std::signal(SIGPIPE, SIG_IGN);
}

void Server::serve()
{
    auto lastCheck = Clock::now();
    while (!m_ending) {
        WatchList list = whatToWatch(lastCheck + SocketCheck);
        if (!waitForAny(list))
            return;
        handleReady(list);
        receiveSentRequests();

        const auto now = Clock::now();
        stopOverdueJobs(now);
        dropSilentClients(now);
        finishEndedJobs();
        // Nothing tells the worker that its socket was removed or
        // replaced: it looks now and then, and at its parent with it.
        if (now >= lastCheck + SocketCheck) {
            lastCheck = now;
            if (!m_socket.isOurs() || getppid() != m_parent)
                m_ending = true;
        }
    }
}

Server::WatchList Server::whatToWatch(Clock::time_point nextCheck)
{
    WatchList list;
    list.wake = nextCheck;
    const auto watch = [&](int fd, Watched what) {
        list.fds.push_back({fd, POLLIN, 0});
        list.watched.push_back(what);
    };
    watch(m_signals, {Watched::Signals});
    watch(m_socket.fd(), {Watched::Listener});
    if (m_watchOwner)
        watch(0, {Watched::Owner});
    for (std::size_t i = 0; i < m_waiting.size(); ++i) {
        watch(m_waiting[i].client, {Watched::WaitingClient, i});
        list.wake = std::min(list.wake, m_waiting[i].since + RequestWait);
    }
    for (Job &job : m_jobs) {
        if (job.pipes[0] >= 0)
            watch(job.pipes[0], {Watched::JobOutput, 0, &job});
        if (job.pipes[1] >= 0)
            watch(job.pipes[1], {Watched::JobError, 0, &job});
        if (!job.abandoned)
            watch(job.client, {Watched::JobClient, 0, &job});
        if (!job.reaped && !job.stoppedAtLimit)
            list.wake = std::min(list.wake, job.deadline);
    }
    return list;
}

bool Server::waitForAny(WatchList &list)
{
    // Warm-up is done when nothing else waits, a piece at a time.
    const auto wait = m_interpreter.warmingUp()
                          ? std::chrono::milliseconds(0)
                          : std::chrono::ceil<std::chrono::milliseconds>(list.wake - Clock::now());
    list.ready =
        poll(list.fds.data(), list.fds.size(), std::max<int>(0, static_cast<int>(wait.count())));
    if (list.ready < 0 && errno != EINTR)
        return false;
    if (list.ready == 0)
        m_interpreter.warmUpStep();
    return true;
}

void Server::handleReady(const WatchList &list)
{
    if (list.ready <= 0)
        return;
    for (std::size_t i = 0; i < list.fds.size(); ++i) {
        if (list.fds[i].revents == 0)
            continue;
        const Watched &what = list.watched[i];
        switch (what.source) {
        case Watched::Signals:
            readSignals();
            break;
        case Watched::Listener:
            accept();
            break;
        case Watched::Owner:
            readOwner();
            break;
        case Watched::WaitingClient:
            m_waiting[what.index].sent = true;
            break;
        case Watched::JobOutput:
        case Watched::JobError:
            read(*what.job, what.source == Watched::JobOutput ? JobLog::Out : JobLog::Err);
            break;
        case Watched::JobClient:
            // The client sends nothing after its job: anything here is
            // its end closing, and the job is of no use to anyone.
            what.job->abandoned = true;
            stop(*what.job);
            break;
        }
    }
}

void Server::readSignals()
{
    signalfd_siginfo info;
    while (::read(m_signals, &info, sizeof info) == sizeof info) {
        if (info.ssi_signo == SIGCHLD)
            reap();
        else
            m_ending = true;
    }
}

void Server::readOwner()
{
    // What the owner writes means nothing: only its end closing does.
    char bytes[256];
    const ssize_t size = ::read(0, bytes, sizeof bytes);
    if (size == 0 || (size < 0 && errno != EINTR && errno != EAGAIN))
        m_ending = true;
}

void Server::accept()
{
    for (;;) {
        const int client = m_socket.acceptFromThisUser();
        if (client < 0)
            return;
        setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &AnswerWait, sizeof AnswerWait);
        if (m_jobs.size() + m_waiting.size() >= MostClients) {
            Wire::sendExit(client, NotRun, "the worker is busy with other jobs");
            close(client);
            continue;
        }
        m_waiting.push_back({client, Clock::now(), false});
    }
}

void Server::receiveSentRequests()
{
    // One at a time, so that a job's child sees every other waiting
    // client in the list and closes it.
    for (std::size_t i = 0; i < m_waiting.size(); ++i) {
        if (!m_waiting[i].sent)
            continue;
        const int client = m_waiting[i].client;
        m_waiting[i].client = -1;
        receive(client);
    }
    std::erase_if(m_waiting, [](const Waiting &waiting) { return waiting.client < 0; });
}

void Server::receive(int client)
{
    std::vector<std::string> arguments;
    int folder = -1;
    std::string why;
    if (!Wire::receiveRequest(client, arguments, folder, why)) {
        Wire::sendExit(client, NotRun, why);
        close(client);
        return;
    }
    JobArguments job = JobArguments::parse(arguments, why, shippedFolder());
    struct stat output
    {
    };
    if (why.empty() && !job.outputFile.empty() &&
        fstatat(folder, job.outputFile.c_str(), &output, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(output.st_mode))
        why = "the output file is a symbolic link: " + job.outputFile;
    if (!why.empty()) {
        Wire::sendExit(client, NotRun, why);
        close(client);
        close(folder);
        return;
    }
    start(client, std::move(job), folder);
}

void Server::start(int client, JobArguments arguments, int folder)
{
    int output[2], error[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        Wire::sendExit(client, NotRun, std::string("no pipe: ") + std::strerror(errno));
        close(client);
        close(folder);
        return;
    }
    if (pipe2(error, O_CLOEXEC) != 0) {
        Wire::sendExit(client, NotRun, std::string("no pipe: ") + std::strerror(errno));
        close(output[0]);
        close(output[1]);
        close(client);
        close(folder);
        return;
    }
    std::string temporaryFolder = m_temporaryRoot + "/pressling-gs-job.XXXXXX";
    if (!mkdtemp(temporaryFolder.data())) {
        Wire::sendExit(client, NotRun,
                       "cannot make a temporary folder in " + m_temporaryRoot + ": " +
                           std::strerror(errno));
        for (const int fd : {output[0], output[1], error[0], error[1], client, folder})
            close(fd);
        return;
    }
    Job &job = m_jobs.emplace_back();
    job.temporaryFolder = std::move(temporaryFolder);
    job.client = client;
    job.arguments = std::move(arguments);
    job.pipes[0] = output[0];
    job.pipes[1] = error[0];
    job.deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(job.arguments.timeLimit));
    job.pid = fork();
    if (job.pid == 0)
        runChild(job, folder, output[1], error[1]);
    close(output[1]);
    close(error[1]);
    close(folder);
    if (job.pid < 0) {
        Wire::sendExit(client, NotRun, std::string("cannot start a job: ") + std::strerror(errno));
        closeFd(job.client);
        closeFd(job.pipes[0]);
        closeFd(job.pipes[1]);
        std::error_code ignored;
        std::filesystem::remove_all(job.temporaryFolder, ignored);
        m_jobs.pop_back();
        return;
    }
    // The child does the same; whichever comes first, the group exists
    // before the worker ever signals it.
    setpgid(job.pid, job.pid);
    for (const int fd : job.pipes)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    // While this job runs cold, the jobs after it are made warm.
    m_interpreter.warmUpFor(job.arguments.device);
}

void Server::runChild(const Job &job, int folder, int output, int error)
{
    const JobArguments &arguments = job.arguments;
    sigprocmask(SIG_SETMASK, &m_childMask, nullptr);
    std::signal(SIGPIPE, SIG_DFL);
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != m_self)
        _exit(NotRun);
    closeTheWorkersFds();
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    dup2(nothing, 0);
    dup2(output, 1);
    dup2(error, 2);
    for (const int fd : {nothing, output, error})
        if (fd > 2)
            close(fd);
    if (fchdir(folder) != 0) {
        say(std::string("cannot enter the client's folder: ") + std::strerror(errno));
        _exit(NotRun);
    }
    close(folder);

    setLimit(RLIMIT_CORE, 0, 0);
    const auto bytes = static_cast<rlim_t>(arguments.memoryKb) * 1024;
    setLimit(RLIMIT_AS, bytes, bytes);
    const auto seconds = static_cast<rlim_t>(std::ceil(arguments.timeLimit));
    setLimit(RLIMIT_CPU, seconds, seconds + 1);
    // Ghostscript reads TMPDIR whenever it makes a temporary file; this
    // process is the job's alone and ends with it.
    setenv("TMPDIR", job.temporaryFolder.c_str(), 1);
    _exit(m_interpreter.run(arguments, job.temporaryFolder));
}

void Server::closeTheWorkersFds() const
{
    // Nothing of the worker's stays open in the job: not its socket, nor
    // another job's client or pipes, nor its owner's pipe.
    close(m_socket.fd());
    close(m_signals);
    for (const Waiting &waiting : m_waiting)
        if (waiting.client >= 0)
            close(waiting.client);
    for (const Job &other : m_jobs) {
        close(other.client);
        for (const int fd : other.pipes)
            if (fd >= 0)
                close(fd);
    }
}

void Server::read(Job &job, int stream)
{
    char bytes[65536];
    for (;;) {
        const ssize_t size = ::read(job.pipes[stream], bytes, sizeof bytes);
        if (size > 0) {
            job.log.add(static_cast<JobLog::Stream>(stream), bytes, static_cast<std::size_t>(size));
            continue;
        }
        if (size < 0 && errno == EINTR)
            continue;
        if (size == 0 || errno != EAGAIN)
            closeFd(job.pipes[stream]);
        return;
    }
}

void Server::reap()
{
    for (;;) {
        int status = 0;
        rusage usage{};
        const pid_t pid = wait4(-1, &status, WNOHANG, &usage);
        if (pid <= 0)
            return;
        for (Job &job : m_jobs) {
            if (job.pid != pid)
                continue;
            job.reaped = true;
            job.end.exited = WIFEXITED(status);
            job.end.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
            job.end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            job.end.cpuSeconds =
                static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        }
    }
}

void Server::stopOverdueJobs(Clock::time_point now)
{
    // A job that ended a moment ago ended by itself, not at the limit.
    reap();
    for (Job &job : m_jobs) {
        if (!job.reaped && !job.stoppedAtLimit && now >= job.deadline) {
            job.stoppedAtLimit = true;
            stop(job);
        }
    }
}

void Server::dropSilentClients(Clock::time_point now)
{
    std::erase_if(m_waiting, [&](Waiting &waiting) {
        if (now < waiting.since + RequestWait)
            return false;
        if (waiting.client >= 0)
            close(waiting.client);
        return true;
    });
}

void Server::finishEndedJobs()
{
    // Ended means reaped and its output read to the end: what it wrote
    // last goes to its client before the exit status does.
    for (auto job = m_jobs.begin(); job != m_jobs.end();) {
        if (job->reaped && job->pipes[0] < 0 && job->pipes[1] < 0) {
            finish(*job);
            job = m_jobs.erase(job);
        } else {
            ++job;
        }
    }
}

void Server::stop(Job &job)
{
    if (job.reaped)
        return;
    kill(-job.pid, SIGKILL);
    kill(job.pid, SIGKILL);
}

void Server::finish(Job &job)
{
    // Gone before the client hears of the job's end.
    std::error_code ignored;
    std::filesystem::remove_all(job.temporaryFolder, ignored);
    if (!job.abandoned) {
        job.log.close();
        job.end.stoppedAtLimit = job.stoppedAtLimit;
        for (const JobLog::Chunk &chunk : job.log.chunks())
            Wire::sendBytes(job.client, chunk.stream == JobLog::Out ? Wire::Out : Wire::Err,
                            chunk.bytes.data(), chunk.bytes.size());
        if (job.log.leftOut() > 0) {
            const std::string note = "pressling-gs-worker: " + std::to_string(job.log.leftOut()) +
                                     " more bytes of output were left out\n";
            Wire::sendBytes(job.client, Wire::Err, note.data(), note.size());
        }
        const JobLog::Verdict verdict = job.log.verdict(job.end, job.arguments);
        Wire::sendExit(job.client, verdict.status, verdict.reason);
    }
    closeFd(job.client);
}

void Server::shutDown()
{
    for (Job &job : m_jobs)
        stop(job);
    for (Job &job : m_jobs) {
        if (!job.reaped)
            waitpid(job.pid, nullptr, 0);
        closeFd(job.client);
        closeFd(job.pipes[0]);
        closeFd(job.pipes[1]);
        std::error_code ignored;
        std::filesystem::remove_all(job.temporaryFolder, ignored);
    }
    m_jobs.clear();
    for (Waiting &waiting : m_waiting)
        close(waiting.client);
    m_waiting.clear();
    m_socket.close();
}
