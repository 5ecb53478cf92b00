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
#include <sys/un.h>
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

std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

sockaddr_un addressOf(const std::string &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

void setLimit(int resource, rlim_t soft, rlim_t hard)
{
    const rlimit limit{soft, hard};
    setrlimit(resource, &limit);
}

} // namespace

Server::Server(std::string socketPath, pid_t parent)
    : m_socketPath(std::move(socketPath)), m_parent(parent)
{}

Server::~Server()
{
    closeFd(m_listener);
    closeFd(m_signals);
}

int Server::run()
{
    m_self = getpid();
    // Where Ghostscript puts temporary files: TMPDIR, else /tmp.
    const char *temporary = std::getenv("TMPDIR");
    m_temporaryRoot = temporary && *temporary ? temporary : "/tmp";
    // Signals are read in the loop, not handled at any moment; a job's
    // child gets the mask it had before.
    sigset_t handled;
    sigemptyset(&handled);
    for (const int signal : {SIGCHLD, SIGTERM, SIGINT, SIGHUP})
        sigaddset(&handled, signal);
    sigprocmask(SIG_BLOCK, &handled, &m_childMask);
    m_signals = signalfd(-1, &handled, SFD_CLOEXEC | SFD_NONBLOCK);
    std::signal(SIGPIPE, SIG_IGN);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != m_parent)
        return 0;

    if (const std::string why = m_interpreter.start(); !why.empty()) {
        say(why);
        return 1;
    }
    if (const std::string why = listen(); !why.empty()) {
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

std::string Server::listen()
{
    const std::string folder = folderOf(m_socketPath);
    struct stat info
    {
    };
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
        (info.st_mode & 077) != 0)
        return "the socket's folder " + folder +
               " must be a folder of this user's that no one else may open (mode 0700)";
    if (m_socketPath.size() >= sizeof(sockaddr_un::sun_path))
        return "the socket's path is too long: " + m_socketPath;

    m_listener = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listener < 0)
        return std::string("cannot make a socket: ") + std::strerror(errno);
    const sockaddr_un address = addressOf(m_socketPath);
    const auto bound = [&] {
        return bind(m_listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    };
    if (!bound()) {
        if (errno != EADDRINUSE)
            return "cannot use " + m_socketPath + ": " + std::strerror(errno);
        // A socket left by a worker that was killed: nobody answers on it.
        const int probe = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        const bool answered =
            connect(probe, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
        const bool stale = !answered && errno == ECONNREFUSED;
        close(probe);
        if (lstat(m_socketPath.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || !stale)
            return m_socketPath + " is in use";
        unlink(m_socketPath.c_str());
        if (!bound())
            return "cannot use " + m_socketPath + ": " + std::strerror(errno);
    }
    chmod(m_socketPath.c_str(), 0600);
    if (::listen(m_listener, 16) != 0 || lstat(m_socketPath.c_str(), &info) != 0)
        return "cannot listen on " + m_socketPath + ": " + std::strerror(errno);
    m_socketDevice = info.st_dev;
    m_socketInode = info.st_ino;
    return {};
}

bool Server::socketIsOurs() const
{
    struct stat info
    {
    };
    return lstat(m_socketPath.c_str(), &info) == 0 && info.st_dev == m_socketDevice &&
           info.st_ino == m_socketInode;
}

void Server::serve()
{
    enum Source
    {
        Signals,
        Listener,
        Owner,
        WaitingClient,
        JobOutput,
        JobError,
        JobClient
    };
    struct Watched
    {
        Source source;
        std::size_t index = 0;
        Job *job = nullptr;
    };
    auto lastCheck = Clock::now();
    while (!m_ending) {
        std::vector<pollfd> fds;
        std::vector<Watched> watched;
        const auto watch = [&](int fd, Watched what) {
            fds.push_back({fd, POLLIN, 0});
            watched.push_back(what);
        };
        watch(m_signals, {Signals});
        watch(m_listener, {Listener});
        if (m_watchOwner)
            watch(0, {Owner});
        auto wake = lastCheck + SocketCheck;
        for (std::size_t i = 0; i < m_waiting.size(); ++i) {
            watch(m_waiting[i].client, {WaitingClient, i});
            wake = std::min(wake, m_waiting[i].since + RequestWait);
        }
        for (Job &job : m_jobs) {
            if (job.pipes[0] >= 0)
                watch(job.pipes[0], {JobOutput, 0, &job});
            if (job.pipes[1] >= 0)
                watch(job.pipes[1], {JobError, 0, &job});
            if (!job.abandoned)
                watch(job.client, {JobClient, 0, &job});
            if (!job.reaped && !job.stoppedAtLimit)
                wake = std::min(wake, job.deadline);
        }
        // Warm-up is done when nothing else waits, a piece at a time.
        const auto wait = m_interpreter.warmingUp()
                              ? std::chrono::milliseconds(0)
                              : std::chrono::ceil<std::chrono::milliseconds>(wake - Clock::now());
        const int ready =
            poll(fds.data(), fds.size(), std::max<int>(0, static_cast<int>(wait.count())));
        if (ready < 0 && errno != EINTR)
            return;
        if (ready == 0)
            m_interpreter.warmUpStep();

        for (std::size_t i = 0; ready > 0 && i < fds.size(); ++i) {
            if (fds[i].revents == 0)
                continue;
            const Watched &what = watched[i];
            switch (what.source) {
            case Signals: {
                signalfd_siginfo info;
                while (::read(m_signals, &info, sizeof info) == sizeof info) {
                    if (info.ssi_signo == SIGCHLD)
                        reap();
                    else
                        m_ending = true;
                }
                break;
            }
            case Listener:
                accept();
                break;
            case Owner: {
                char bytes[256];
                const ssize_t size = ::read(0, bytes, sizeof bytes);
                if (size == 0 || (size < 0 && errno != EINTR && errno != EAGAIN))
                    m_ending = true;
                break;
            }
            case WaitingClient:
                m_waiting[what.index].sent = true;
                break;
            case JobOutput:
            case JobError:
                read(*what.job, what.source == JobOutput ? JobLog::Out : JobLog::Err);
                break;
            case JobClient:
                // The client sends nothing after its job: anything here is
                // its end closing, and the job is of no use to anyone.
                what.job->abandoned = true;
                stop(*what.job);
                break;
            }
        }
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

        const auto now = Clock::now();
        // A job that ended a moment ago ended by itself, not at the limit.
        reap();
        for (Job &job : m_jobs) {
            if (!job.reaped && !job.stoppedAtLimit && now >= job.deadline) {
                job.stoppedAtLimit = true;
                stop(job);
            }
        }
        std::erase_if(m_waiting, [&](Waiting &waiting) {
            if (now < waiting.since + RequestWait)
                return false;
            if (waiting.client >= 0)
                close(waiting.client);
            return true;
        });
        for (auto job = m_jobs.begin(); job != m_jobs.end();) {
            if (job->reaped && job->pipes[0] < 0 && job->pipes[1] < 0) {
                finish(*job);
                job = m_jobs.erase(job);
            } else {
                ++job;
            }
        }
        if (now >= lastCheck + SocketCheck) {
            lastCheck = now;
            if (!socketIsOurs() || getppid() != m_parent)
                m_ending = true;
        }
    }
}

void Server::accept()
{
    for (;;) {
        const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        // Only this user's programs may hand the worker a job.
        ucred peer{};
        socklen_t size = sizeof peer;
        if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
            peer.uid != geteuid()) {
            close(client);
            continue;
        }
        setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &AnswerWait, sizeof AnswerWait);
        if (m_jobs.size() + m_waiting.size() >= MostClients) {
            Wire::sendExit(client, NotRun, "the worker is busy with other jobs");
            close(client);
            continue;
        }
        m_waiting.push_back({client, Clock::now(), false});
    }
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
    // Nothing of the worker's stays open in the job: not its socket, nor
    // another job's client or pipes, nor its owner's pipe.
    close(m_listener);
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
    if (m_listener >= 0 && socketIsOurs())
        unlink(m_socketPath.c_str());
    closeFd(m_listener);
}
