// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "Interpreter.h"
#include "JobArguments.h"
#include "JobLog.h"
#include "ListeningSocket.h"

#include <chrono>
#include <csignal>
#include <list>
#include <poll.h>
#include <string>
#include <sys/types.h>
#include <vector>

// The worker's serving side. It starts the interpreter once, listens on a
// socket in a folder of this user's alone, and forks a child of the started
// interpreter for each job. A child sets its own process group, dies with
// the worker, has the job's memory and processor time as limits and
// permission for the job's two files only; the worker stops it at the time
// limit, or when the job's client leaves, by killing its group. A child
// that crashes, hangs or runs out of memory ends alone: the worker goes on.
//
// Each job has a temporary folder of its own, removed when the job ends, so
// no job finds another's temporary files, not even those of a job that was
// killed.
//
// The worker ends when its parent dies, when its standard input is a pipe
// or socket and its other end closes, when its socket is removed or
// replaced, or on SIGTERM, SIGINT or SIGHUP; it stops its jobs first.
class Server
{
public:
    // `parent` is the process whose death ends the worker.
    Server(std::string socketPath, pid_t parent);
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;
    ~Server();

    // Serves until told to end; returns the program's exit status.
    int run();

private:
    using Clock = std::chrono::steady_clock;

    struct Job
    {
        int client = -1;
        pid_t pid = -1;
        int pipes[2] = {-1, -1}; // read ends of its output and error
        Clock::time_point deadline;
        bool stoppedAtLimit = false;
        bool reaped = false;
        bool abandoned = false; // its client left
        std::string temporaryFolder;
        JobArguments arguments;
        JobLog log;
        JobLog::End end;
    };
    struct Waiting
    {
        int client;
        Clock::time_point since;
        bool sent; // its job has come
    };

    // What a descriptor the loop waits on belongs to.
    struct Watched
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
        } source;
        std::size_t index = 0; // in m_waiting, for a waiting client
        Job *job = nullptr;
    };
    // One turn of the loop: what it waits on, and until when at most.
    struct WatchList
    {
        std::vector<pollfd> fds;
        std::vector<Watched> watched; // one for each of fds
        Clock::time_point wake;
        int ready = 0; // as poll() answered
    };

    void routeSignalsToTheLoop();
    void serve();
    WatchList whatToWatch(Clock::time_point nextCheck);
    bool waitForAny(WatchList &list);
    void handleReady(const WatchList &list);
    void readSignals();
    void readOwner();
    void accept();
    void receiveSentRequests();
    void receive(int client);
    void start(int client, JobArguments arguments, int folder);
    [[noreturn]] void runChild(const Job &job, int folder, int output, int error);
    void closeTheWorkersFds() const;
    void read(Job &job, int stream);
    void reap();
    void stopOverdueJobs(Clock::time_point now);
    void dropSilentClients(Clock::time_point now);
    void finishEndedJobs();
    void stop(Job &job);
    void finish(Job &job);
    void shutDown();

    ListeningSocket m_socket;
    std::string m_temporaryRoot;
    pid_t m_parent;
    pid_t m_self = -1;
    Interpreter m_interpreter;
    sigset_t m_childMask{};
    int m_signals = -1;
    bool m_watchOwner = false;
    bool m_ending = false;
    std::list<Job> m_jobs;
    std::vector<Waiting> m_waiting;
};
