#pragma once

#include "tools/texttool/texttoolsession.h"

#include <QString>

#include <optional>

namespace velmora {

class Defaults;
class TranslateSession;

// The Translate page's preview states for the gallery and the screenshots ("typing", "missing",
// "running", "done", "edited", "cut", "failed", "over"), kept out of the session: each is a look put
// on the session through the kit's one preview hook.
struct TranslatePreview {
    // The value of "translatePreviewState" when the key is set (also from the launch
    // arguments); none when it is absent.
    static std::optional<QString> read(const Defaults &defaults);

    // The sample texts of the preview states.
    static QString sampleJapaneseMail();
    static QString sampleEnglishMail();

    // The state's look; an unknown state is an empty page.
    static TextToolSession::PreviewLook look(const QString &state);
    // Puts the state's look on the session.
    static void apply(TranslateSession &session, const QString &state);
};

} // namespace velmora
