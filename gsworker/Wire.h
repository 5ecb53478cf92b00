// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What the client and the worker say over the worker's socket, a Unix
// socket of type SOCK_SEQPACKET, one job per connection:
// - the client sends one message: "PGW1", then each argument followed by a
//   NUL byte; with it, as SCM_RIGHTS, a descriptor of its current folder,
//   against which the job's relative file names are read;
// - the worker answers with messages, each one byte of kind and a body:
//   'o' bytes Ghostscript wrote to its standard output, 'e' to its standard
//   error, in the order written; last 'x', the exit status as four bytes
//   (little-endian) and the reason, empty on success.
// The worker ends the job when the client's end closes before the 'x'.
namespace Wire {

constexpr std::size_t LargestRequest = 128 * 1024;
constexpr std::size_t LargestBody = 32 * 1024;

enum Kind : char
{
    Out = 'o',
    Err = 'e',
    Exit = 'x'
};

bool sendRequest(int socket, const std::vector<std::string> &arguments, int folder);
// Reads the request; `folder` is the descriptor sent with it. On failure
// `why` says what was wrong.
bool receiveRequest(int socket, std::vector<std::string> &arguments, int &folder, std::string &why);
bool sendBytes(int socket, Kind kind, const char *bytes, std::size_t size);
bool sendExit(int socket, int status, const std::string &reason);
// Decodes an 'x' message's body.
void readExit(const char *body, std::size_t size, int &status, std::string &reason);

} // namespace Wire
