#pragma once

#include "tools/texttool/texttoolsession.h"
#include "workspace/textmodelreadiness.h"

#include <QString>

#include <memory>
#include <optional>

namespace velmora {

// What every text tool's preview states share: the states themselves, on a tool's samples, and
// the writing model they show.
struct TextToolPreview {
    // A tool's sample texts.
    struct Samples {
        // The text of every state but "over".
        QString text;
        // The finished result ("done", "edited").
        QString result;
        // What a run has written so far ("running").
        QString partial;
        // What a run cut short left; none: the tool has no "cut" state.
        QString cut;
        // "over": the text this many times, each followed by a blank line.
        int overCopies = 0;
    };

    // The look of a state: "typing" and "missing" (the text), "running", "done", "edited",
    // "cut", "failed" (the text, no result) and "over" (a text past the limit); any other
    // state is an empty page.
    static TextToolSession::PreviewLook look(const Samples &samples, const QString &state);

    // The writing model as a preview state shows it: "missing" acts out an absent one, any other
    // state (or none) is the real one.
    static TextModelReadiness::Source modelSource(TextModelReadiness::Source real, const std::optional<QString> &state);
    // The writing model of one tool's page under its state "missing": never there, so that page
    // alone shows its banner. None for any other state: the page asks the shared one, as every
    // other page, the hand-off and Dictation's cleanup always do.
    static std::unique_ptr<TextModelReadiness> pageModel(ModelStore &store, const std::optional<QString> &state);
};

} // namespace velmora
