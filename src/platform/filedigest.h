#pragma once

// A whole file's SHA-256 through OpenSSL's libcrypto (opened on first use, cryptolibrary.cpp),
// read in 1 MiB blocks: Qt's own SHA-256 is several times slower, and the files hashed (the model
// files, a damaged Library) run to gigabytes.

#include "core/cancellationtoken.h"

#include <QString>

#include <functional>

namespace velmora {

// The SHA-256 of a whole file as 64 lower-case hexadecimal digits, read in 1 MiB blocks;
// checks the token after each non-empty block. Blocks while it reads: call it off the main
// thread. Throws PosixError for file errors.
QString sha256OfFile(const QString &path, const CancellationToken &token = {});

// The SHA-256 of what `blocks` hands to its callback, in order, as 64 lower-case hexadecimal
// digits: for content read some other way than through a descriptor of its own.
using BlockUse = std::function<void(const char *data, qint64 size)>;
QString sha256Of(const std::function<void(const BlockUse &use)> &blocks);

// Reads an open file from where it stands to its end, 1 MiB at a time, handing each block to use
// once the token has been checked. Throws PosixError or CancelledError.
void readBlocks(int fd, const CancellationToken &token, const std::function<void(const char *data, qint64 size)> &use);

} // namespace velmora
