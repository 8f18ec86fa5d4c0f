#pragma once

// How a streamed reply ended, as the writing tools store it in their measurements: the end
// without a failure's message. Raw values "finished", "truncated", "stopped", "timedOut",
// "failed".

#include "llm/streamedreply.h"

#include <QObject>
#include <QString>

#include <optional>

namespace velmora {

// Gives the enumerators their stored and logged names (core/enumname.h).
struct ReplyEndNames {
    Q_GADGET
public:
    enum class ReplyEnd { Finished, Truncated, Stopped, TimedOut, Failed };
    Q_ENUM(ReplyEnd)
};
using ReplyEnd = ReplyEndNames::ReplyEnd;

QString toString(ReplyEnd end);
// None for any other string.
std::optional<ReplyEnd> replyEndFromString(const QString &raw);
// A failure of any message is Failed.
ReplyEnd measuredEnd(const StreamedReply::End &end);

} // namespace velmora
