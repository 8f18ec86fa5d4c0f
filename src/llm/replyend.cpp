#include "llm/replyend.h"

namespace velmora {

namespace {

constexpr ReplyEnd kEnds[] = {ReplyEnd::Finished, ReplyEnd::Truncated, ReplyEnd::Stopped, ReplyEnd::TimedOut,
                              ReplyEnd::Failed};

} // namespace

QString toString(ReplyEnd end) {
    switch (end) {
    case ReplyEnd::Finished: return QStringLiteral("finished");
    case ReplyEnd::Truncated: return QStringLiteral("truncated");
    case ReplyEnd::Stopped: return QStringLiteral("stopped");
    case ReplyEnd::TimedOut: return QStringLiteral("timedOut");
    case ReplyEnd::Failed: return QStringLiteral("failed");
    }
    return {};
}

std::optional<ReplyEnd> replyEndFromString(const QString &raw) {
    for (ReplyEnd end : kEnds)
        if (toString(end) == raw)
            return end;
    return std::nullopt;
}

ReplyEnd measuredEnd(const StreamedReply::End &end) {
    switch (end.kind) {
    case StreamedReply::End::Kind::Finished: return ReplyEnd::Finished;
    case StreamedReply::End::Kind::Truncated: return ReplyEnd::Truncated;
    case StreamedReply::End::Kind::Stopped: return ReplyEnd::Stopped;
    case StreamedReply::End::Kind::TimedOut: return ReplyEnd::TimedOut;
    case StreamedReply::End::Kind::Failed: return ReplyEnd::Failed;
    }
    return ReplyEnd::Failed;
}

} // namespace velmora
