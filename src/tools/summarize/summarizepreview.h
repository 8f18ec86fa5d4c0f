#pragma once

#include "tools/summarize/summarystyle.h"
#include "tools/texttool/texttoolsession.h"

#include <QString>

#include <optional>

namespace velmora {

class Defaults;
class SummarizeSession;

// The Summarize page's preview states for the gallery and the screenshots ("typing",
// "missing", "running", "done", "edited", "short", "failed", "over") on a Japanese sample memo,
// kept out of the session: each is a look put on the session through the kit's preview hook.
struct SummarizePreview {
    // The value of "summarizePreviewState" when the key is set; none when it is absent.
    static std::optional<QString> read(const Defaults &defaults);

    // The sample memo and its two summaries.
    static QString sampleMemo();
    static QString sampleKeyPoints();
    static QString sampleShort();

    // The state's look for the style; an unknown state is an empty page.
    static TextToolSession::PreviewLook look(const QString &state, SummaryStyle style);
    // Puts the state's look on the session ("short" chooses the short style first).
    static void apply(SummarizeSession &session, const QString &state);
};

} // namespace velmora
