/*
 * Plugs Summarize into the shared text-tool feature by passing it a table of callbacks and a newly
 * made session. It also supplies the sample texts for preview states: previewLook() picks the
 * style, previewSamples() gathers the texts for it, and the shared preview code turns them into a
 * look.
 */
#include "tools/summarize/summarizefeature.h"

#include "tools/summarize/summarizeentrysections.h"
#include "tools/summarize/summarizesettings.h"
#include "tools/summarize/summarizeview.h"

#include <QCoreApplication>

namespace velmora {

// Any style other than Short gets the bulleted text, one "- " line per point.
QString SummarizeFeature::sampleSummary(SummaryStyle style) {
    if (style == SummaryStyle::Short)
        return QStringLiteral(
            "本社は11月15日（金）に、港区の芝浦ベイフロントタワー8階へ移転し、11月18日（月）から新オフィスで業務を始め"
            "ま"
            "す。私物と書類は11月14日（木）17時までに配布の段ボール箱に詰め、パソコンとモニターは情報システム部が運びま"
            "す。新オフィスはフリーアドレス制で、質問は11月8日（金）までに総務部（内線2045）へ受け付けます。");
    return QStringLiteral(
        "- 本社は11月15日（金）に芝浦ベイフロントタワー8階へ移転し、11月18日（月）から新オフィスで業務を開始いたし"
        "ます。\n- 11月14日（木）17時までに、私物と書類を配布の段ボール箱に詰めます。箱は11月11日（月）に各部署へ届"
        "きます。\n- パソコンとモニターは情報システム部が運ぶため、梱包は不要です。\n- 新オフィスはフリーアドレス制で"
        "、個人ロッカーを1人1つ用意します。\n- 移転当日は旧オフィスに入館できません。\n- 質問は11月8日（金）までに総"
        "務部（内線2045）へ。");
}

TextToolPreview::Samples SummarizeFeature::previewSamples(SummaryStyle style) {
    TextToolPreview::Samples samples;
    samples.text = QStringLiteral(
        "件名：本社移転のお知らせ\n\n社員各位\n\n総務部の森です。本社の移転について、決定事項をお知らせします。\n\n"
        "新本社は港区芝浦3丁目4番の「芝浦ベイフロントタワー」8階です。移転日は11月15日（金）、新オフィスでの業務開始"
        "は11月18日（月）です。\n\n11月14日（木）の17時までに、各自の私物と書類を配布する段ボール箱に詰めてください。"
        "箱は11月11日（月）に各部署へ届けます。パソコンとモニターは情報システム部が運びますので、梱包は不要です。\n\n"
        "新オフィスでは座席を固定せず、フリーアドレス制を導入します。個人のロッカーは1人1つ用意します。\n\n"
        "移転当日は旧オフィスに入館できません。ご不明な点は11月8日（金）までに総務部（内線2045）へお問い合わせくだ"
        "さい。");
    samples.result = sampleSummary(style);
    // The partial text is cut from the key-points sample whatever the style, so with Short it is
    // not a beginning of the result above. The cut counts 110 UTF-16 units, not words or
    // sentences, and can end in the middle of a phrase.
    samples.partial = sampleSummary(SummaryStyle::KeyPoints).left(110);
    samples.overCopies = 20;
    return samples;
}

TextToolSession::PreviewLook SummarizeFeature::previewLook(TextToolSession &session, const QString &state) {
    // The cast is unchecked: the session must be a SummarizeSession, which holds for the one the
    // constructor below creates.
    auto &summarize = static_cast<SummarizeSession &>(session);
    // "short": the finished summary in the short style, chosen first.
    if (state == u"short") {
        // Sets the style on the session itself, so the session and the sample agree. The shared
        // preview code is then asked for "done", as "short" is a state of this function.
        summarize.setStyle(SummaryStyle::Short);
        return TextToolPreview::look(previewSamples(SummaryStyle::Short), QStringLiteral("done"));
    }
    // Other states keep the session's current style and pass their name through unchanged.
    return TextToolPreview::look(previewSamples(summarize.style()), state);
}

SummarizeFeature::SummarizeFeature(const FeatureServices &services, QObject *parent)
    : TextToolFeature(
          {.previewState = &kSummarizePreviewState,
           .previewLook = &SummarizeFeature::previewLook,
           .makePage = page<SummarizeView>(),
           .historyPlaceholder =
               [] {
                   // This text is looked up in the "Workspace" table, while the entry's own
                   // "Summary failed." note uses "Summarize", so the two are translated
                   // separately.
                   return QCoreApplication::translate("Workspace", "Summary failed.",
                                                      "History preview of a Summarize entry without text");
               },
           .makeEntrySections = entrySections<SummarizeEntrySections>(),
           .entrySectionLabels =
               [] {
                   // Table, source text and translator comment match those in
                   // SummarizeEntryContent::headings(), so both places share one translation;
                   // changing one alone would split them.
                   return EntrySectionLabels{
                       QCoreApplication::translate("Summarize", "Original",
                                                   "History entry section with the text that was summarized"),
                       QCoreApplication::translate("Summarize", "Summary", "History entry section with the summary")};
               }},
          std::make_unique<SummarizeSession>(sessionDependencies(services)), services, parent) {}

} // namespace velmora
