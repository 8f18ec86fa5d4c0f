/*
 * Turns a preview state's name into a fixed look of the page and puts it on a session. read()
 * fetches the name from the settings, look() builds text, result and flags from the two sample
 * mails, and apply() passes that look to the session's showPreview().
 */
#include "tools/translate/translatepreview.h"

#include "core/defaults.h"
#include "tools/translate/translatesession.h"
#include "tools/translate/translatesettings.h"

namespace velmora {

std::optional<QString> TranslatePreview::read(const Defaults &defaults) {
    // The check comes first so that an absent key, which means no preview, can be told from a key
    // that is set to an unknown state.
    if (!defaults.contains(kTranslatePreviewState.name))
        return std::nullopt;
    return defaults.get(kTranslatePreviewState);
}

QString TranslatePreview::sampleJapaneseMail() {
    return QStringLiteral("田中様\n\nお世話になっております。本日午前にご相談しました第3四半期の数値について、ご連絡い"
                          "たします。\n\n大阪工場は、主に第2ラインの設備更新の影響で、予測を約4%下回る見込みです。最終"
                          "的な数値が揃い次第ご報告したく、レビューを木曜日に変更させていただけますでしょうか。\n\nご検"
                          "討のほど、よろしくお願いいたします。");
}

QString TranslatePreview::sampleEnglishMail() {
    return QStringLiteral(
        "Dear Tanaka-san,\n\nThank you for your continued support. I am following up on the Q3 figures we discussed "
        "this morning.\n\nThe Osaka plant is expected to come in about 4% under forecast, mainly due to the retooling "
        "of line two. I would like to move the review to Thursday so that we can share the final figures once they "
        "are in.\n\nI would be grateful for your consideration.");
}

TextToolSession::PreviewLook TranslatePreview::look(const QString &state) {
    const QString japanese = sampleJapaneseMail();
    const QString english = sampleEnglishMail();
    TextToolSession::PreviewLook look;
    if (state == u"typing" || state == u"missing") {
        look.text = japanese;
    } else if (state == u"running") {
        look.text = japanese;
        // Stops the sample in mid-sentence, after "The Osaka plant is expected to". The phrase has
        // to stay in sampleEnglishMail(): without it indexOf() gives -1 and left() returns the
        // whole mail. The "cut" state uses the same phrase.
        look.result = english.left(english.indexOf(QStringLiteral(" come in")));
        look.running = true;
    } else if (state == u"done" || state == u"edited") {
        look.text = japanese;
        look.result = english;
        look.edited = state == u"edited";
    } else if (state == u"cut") {
        // What came before the server went away.
        look.text = japanese;
        look.result = english.left(english.indexOf(QStringLiteral(" come in")));
        look.cut = true;
    } else if (state == u"failed") {
        look.text = japanese;
        look.failed = true;
    } else if (state == u"over") {
        // The mail and its blank line come to about 159 characters, so 33 copies make roughly
        // 5,250, just above TranslateSession::kMaxCharacters (5000). A shorter sample needs more
        // copies.
        for (int i = 0; i < 33; ++i)
            look.text += japanese + QStringLiteral("\n\n");
    }
    return look;
}

void TranslatePreview::apply(TranslateSession &session, const QString &state) {
    session.showPreview(look(state));
}

} // namespace velmora
