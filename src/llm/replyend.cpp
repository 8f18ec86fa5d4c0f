/*
 * Converts a reply's end into the enumerator stored for it, and that enumerator to and from its
 * name.
 */
#include "llm/replyend.h"

#include "core/enumname.h"

namespace velmora {

QString toString(ReplyEnd end) {
    return enumName(end);
}

std::optional<ReplyEnd> replyEndFromString(const QString &raw) {
    return enumFromName<ReplyEnd>(raw);
}

ReplyEnd measuredEnd(const StreamedReply::End &end) {
    switch (end.kind) {
    case StreamedReply::End::Kind::Finished: return ReplyEnd::Finished;
    case StreamedReply::End::Kind::Truncated: return ReplyEnd::Truncated;
    case StreamedReply::End::Kind::Stopped: return ReplyEnd::Stopped;
    case StreamedReply::End::Kind::TimedOut: return ReplyEnd::TimedOut;
    case StreamedReply::End::Kind::Failed: return ReplyEnd::Failed;
    }
    // Only a value outside the listed kinds gets here, and it counts as a failure.
    return ReplyEnd::Failed;
}

} // namespace velmora
