/*
 * Assembles what the text-tool kit needs to run Translate: the page, the session, the History
 * texts and the sample states. The constructor hands all of it to the base class, with the labels
 * as functions so that they are looked up when asked for.
 */
#include "tools/translate/translatefeature.h"

#include "tools/translate/translateentrysections.h"
#include "tools/translate/translatesettings.h"
#include "tools/translate/translateview.h"

#include <QCoreApplication>

namespace velmora {

TextToolPreview::Samples TranslateFeature::previewSamples() {
    TextToolPreview::Samples samples;
    samples.text =
        QStringLiteral("田中様\n\nお世話になっております。本日午前にご相談しました第3四半期の数値について、ご連絡い"
                       "たします。\n\n大阪工場は、主に第2ラインの設備更新の影響で、予測を約4%下回る見込みです。最終"
                       "的な数値が揃い次第ご報告したく、レビューを木曜日に変更させていただけますでしょうか。\n\nご検"
                       "討のほど、よろしくお願いいたします。");
    // The first " come in" marks where the partial sample is cut, so it ends with "is expected
    // to". If a rewording drops that phrase, indexOf() gives -1 and left() returns the whole text.
    samples.result = QStringLiteral(
        "Dear Tanaka-san,\n\nThank you for your continued support. I am following up on the Q3 figures we discussed "
        "this morning.\n\nThe Osaka plant is expected to come in about 4% under forecast, mainly due to the retooling "
        "of line two. I would like to move the review to Thursday so that we can share the final figures once they "
        "are in.\n\nI would be grateful for your consideration.");
    // Running, and what came before the server went away.
    samples.partial = samples.result.left(samples.result.indexOf(QStringLiteral(" come in")));
    samples.cut = samples.partial;
    samples.overCopies = 33;
    return samples;
}

// The session made here has to be a TranslateSession, because session() casts the kit's session to
// that type without a check.
TranslateFeature::TranslateFeature(const FeatureServices &services, QObject *parent)
    : TextToolFeature(
          {.previewState = &kTranslatePreviewState,
           .previewLook = preview(previewSamples()),
           .makePage = page<TranslateView>(),
           .historyPlaceholder =
               [] {
                   return QCoreApplication::translate("Workspace", "Translation failed.",
                                                      "History preview of a Translate entry without text");
               },
           .makeEntrySections = entrySections<TranslateEntrySections>(),
           .entrySectionLabels =
               [] {
                   // Same table, source texts and disambiguations as in
                   // TranslateEntryContent::headings(), so both places share one translation;
                   // change them together.
                   return EntrySectionLabels{
                       QCoreApplication::translate("Translate", "Original",
                                                   "History entry section with the text that was translated"),
                       QCoreApplication::translate("Translate", "Translation",
                                                   "History entry section with the translated text")};
               }},
          std::make_unique<TranslateSession>(sessionDependencies(services)), services, parent) {}

} // namespace velmora
