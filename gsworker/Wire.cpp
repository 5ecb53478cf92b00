// SPDX-License-Identifier: GPL-3.0-or-later

#include "Wire.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace Wire {

namespace {

// The four bytes that start every request; receiveRequest refuses a message whose first four bytes
// differ.
constexpr char Magic[4] = {'P', 'G', 'W', '1'};

// Sends the message as one record, which a SOCK_SEQPACKET peer reads as a unit. MSG_NOSIGNAL turns
// a closed peer into a false return (EPIPE) rather than a SIGPIPE that would end the process, and
// a call interrupted by a signal is retried.
bool sendMessage(int socket, const std::string &message)
{
    for (;;) {
        if (send(socket, message.data(), message.size(), MSG_NOSIGNAL) >= 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// Every descriptor that came with a message, however many were sent.
std::vector<int> descriptorsIn(msghdr &header)
{
    std::vector<int> received;
    for (cmsghdr *c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
            continue;
        // cmsg_len counts the header as well, so the payload length divided by the size of an int
        // gives the descriptor count; for example, three descriptors give a count of 3.
        const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int fd;
            // Copied byte-wise because the data area is not assumed to be aligned for an int.
            std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
            received.push_back(fd);
        }
    }
    return received;
}

// The arguments of a request that was found whole: after the magic, each
// one ends with a zero byte.
std::vector<std::string> argumentsIn(const std::string &message)
{
    std::vector<std::string> arguments;
    // Walks from just past the magic, and each argument runs to the next NUL; for example,
    // "PGW1a\0bc\0" gives "a" and "bc". The caller has already checked that the last byte is a
    // NUL, so find always finds one.
    for (std::size_t start = sizeof Magic; start < message.size();) {
        const std::size_t end = message.find('\0', start);
        arguments.push_back(message.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

} // namespace

// An argument holding a NUL would split in two on the far side, so it is refused, as is a request
// longer than LargestRequest. The folder descriptor travels in the same sendmsg as the data, as a
// single SCM_RIGHTS control message.
bool sendRequest(int socket, const std::vector<std::string> &arguments, int folder)
{
    std::string message(Magic, sizeof Magic);
    for (const std::string &argument : arguments) {
        if (argument.find('\0') != std::string::npos)
            return false;
        message += argument;
        message += '\0';
    }
    if (message.size() > LargestRequest)
        return false;

    iovec part{message.data(), message.size()};
    // alignas keeps the control header aligned inside this char buffer, and CMSG_SPACE leaves room
    // for exactly one int.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    cmsghdr *rights = CMSG_FIRSTHDR(&header);
    rights->cmsg_level = SOL_SOCKET;
    rights->cmsg_type = SCM_RIGHTS;
    rights->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(rights), &folder, sizeof(int));
    for (;;) {
        if (sendmsg(socket, &header, MSG_NOSIGNAL) >= 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

bool receiveRequest(int socket, std::vector<std::string> &arguments, int &folder, std::string &why)
{
    // On every failure folder is -1, so the caller never closes a descriptor it was not given.
    folder = -1;
    // The buffer is one byte larger than the limit, so a message that fills it is known to be too
    // long.
    std::string message(LargestRequest + 1, '\0');
    iovec part{message.data(), message.size()};
    // Room for more descriptors than one, so that extra ones are seen and
    // closed rather than cut off.
    alignas(cmsghdr) char control[CMSG_SPACE(8 * sizeof(int))] = {};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    ssize_t size;
    // MSG_DONTWAIT makes an empty socket fail with EAGAIN instead of blocking, and
    // MSG_CMSG_CLOEXEC marks the received descriptors close-on-exec.
    do
        size = recvmsg(socket, &header, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
    while (size < 0 && errno == EINTR);
    if (size < 0) {
        why = std::strerror(errno);
        return false;
    }
    // Exactly one descriptor is taken as the folder. None, or several, are all closed, and the
    // request is then refused below as lacking its folder.
    const std::vector<int> received = descriptorsIn(header);
    if (received.size() == 1) {
        folder = received[0];
    } else {
        for (const int fd : received)
            close(fd);
    }

    // Only the first failing check sets why. message[size - 1] is read only after size == 0 has
    // been ruled out.
    if (size == 0)
        why = "the client left before sending its job";
    else if (static_cast<std::size_t>(size) > LargestRequest || (header.msg_flags & MSG_TRUNC))
        why = "the request is too long";
    else if (std::memcmp(message.data(), Magic, sizeof Magic) != 0 || message[size - 1] != '\0')
        why = "the request is not one of this worker's";
    else if (folder < 0)
        why = "the request came without its folder";
    // On failure any accepted folder is closed, so the caller owns folder only when true is
    // returned.
    if (!why.empty()) {
        if (folder >= 0)
            close(folder);
        folder = -1;
        return false;
    }
    // Trims the buffer to the bytes received, so argument parsing stops there.
    message.resize(static_cast<std::size_t>(size));
    arguments = argumentsIn(message);
    return true;
}

// Sends the bytes as messages of at most LargestBody each, every one prefixed by the kind byte;
// for example, 70,000 bytes go as 32,768, 32,768 and 4,464. With size zero, one message holding
// only the kind byte is sent.
bool sendBytes(int socket, Kind kind, const char *bytes, std::size_t size)
{
    do {
        const std::size_t part = std::min(size, LargestBody);
        std::string message(1, kind);
        message.append(bytes, part);
        if (!sendMessage(socket, message))
            return false;
        bytes += part;
        size -= part;
    } while (size > 0);
    return true;
}

// The status follows the 'x' as four bytes, low byte first; for example, 256 is sent as 00 01 00
// 00. The reason is cut so that the body stays within LargestBody.
bool sendExit(int socket, int status, const std::string &reason)
{
    std::string message(1, Exit);
    const auto value = static_cast<unsigned int>(status);
    for (int shift = 0; shift < 32; shift += 8)
        message += static_cast<char>((value >> shift) & 0xff);
    message += reason.substr(0, LargestBody - 4);
    return sendMessage(socket, message);
}

void readExit(const char *body, std::size_t size, int &status, std::string &reason)
{
    // Rebuilds the little-endian status, so bytes ff ff ff ff give 0xffffffff and a negative
    // status survives the trip. A body shorter than four bytes leaves the missing high bytes zero.
    unsigned int value = 0;
    for (std::size_t i = 0; i < 4 && i < size; ++i)
        value |= static_cast<unsigned int>(static_cast<unsigned char>(body[i])) << (8 * i);
    status = static_cast<int>(value);
    reason = size > 4 ? std::string(body + 4, size - 4) : std::string();
}

} // namespace Wire
