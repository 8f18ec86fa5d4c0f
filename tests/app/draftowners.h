/*
 * Lets one test body run over several pages by giving, for each, a row of callables that work on
 * an AppServices. A row holds no page itself: its callables look the feature up again at each
 * call, so the same table serves any number of services. The quick note goes through the notes
 * store alone, while the other rows use a session for text and drafts and ask the feature about
 * unsaved work.
 */
#pragma once

// The pages whose text the program keeps as a draft, reached as the program reaches them.

#include "app/appservices.h"
#include "library/draftstore.h"
#include "notes/notesfeature.h"
#include "notes/notesstore.h"
#include "tools/proofread/proofreadfeature.h"
#include "tools/proofread/proofreadsession.h"
#include "tools/summarize/summarizefeature.h"
#include "tools/summarize/summarizesession.h"
#include "tools/translate/translatefeature.h"
#include "tools/translate/translatesession.h"

#include <QString>

#include <functional>

namespace velmora::test {

// A page whose text the program keeps as a draft.
struct DraftOwner {
    // Its draft's row.
    const char *tool;
    // Puts in the given text as the page's whole text, through the feature's own store or session.
    // The feature pointer is used unchecked, so the services must be able to give that feature.
    std::function<void(AppServices &, const QString &)> type;
    std::function<QString(AppServices &)> shown;
    // Whether a quit now would lose the page's text.
    std::function<bool(AppServices &)> unsaved;
    // A pointer to the common base, so one member fits whatever store type a page has.
    std::function<const DraftStoreBase *(AppServices &)> drafts;
};

inline const DraftOwner kDraftOwners[] = {
    {"quickNote", [](AppServices &s, const QString &text) { s.feature<NotesFeature>()->store().setQuickNote(text); },
     [](AppServices &s) { return s.feature<NotesFeature>()->store().quickNote(); },
     [](AppServices &s) { return s.feature<NotesFeature>()->store().quickNoteUnsaved(); },
     [](AppServices &s) { return s.feature<NotesFeature>()->store().quickNoteDrafts(); }},
    {"translate", [](AppServices &s, const QString &text) { s.feature<TranslateFeature>()->session().setText(text); },
     [](AppServices &s) { return s.feature<TranslateFeature>()->session().text(); },
     [](AppServices &s) { return s.feature<TranslateFeature>()->unsavedWork().has_value(); },
     [](AppServices &s) -> const DraftStoreBase * { return s.feature<TranslateFeature>()->session().drafts(); }},
    {"summarize", [](AppServices &s, const QString &text) { s.feature<SummarizeFeature>()->session().setText(text); },
     [](AppServices &s) { return s.feature<SummarizeFeature>()->session().text(); },
     [](AppServices &s) { return s.feature<SummarizeFeature>()->unsavedWork().has_value(); },
     [](AppServices &s) -> const DraftStoreBase * { return s.feature<SummarizeFeature>()->session().drafts(); }},
    {"proofread",
     [](AppServices &s, const QString &text) {
         ProofreadSession &session = s.feature<ProofreadFeature>()->session();
         // Replaces everything: with "abc" in the session and "hello" typed, the range is {0, 3}.
         // The new text is passed twice because, when nothing old remains, the piece put in and
         // the whole text are equal.
         session.applyUserEdit({0, int(session.text().size())}, text, text);
     },
     [](AppServices &s) { return s.feature<ProofreadFeature>()->session().text(); },
     [](AppServices &s) { return s.feature<ProofreadFeature>()->unsavedWork().has_value(); },
     [](AppServices &s) -> const DraftStoreBase * { return s.feature<ProofreadFeature>()->session().drafts(); }},
};

} // namespace velmora::test
