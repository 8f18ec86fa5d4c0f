/*
 * Turns a state name from the defaults into a fixed look and puts it on a Summarize session. A
 * caller reads the name and then applies it; apply asks for the look with the session's style and
 * hands it to the session's preview hook, and no run is started on the way. The memo and both
 * summaries are constants, so the same name and style give the same page each time.
 */
#include "tools/summarize/summarizepreview.h"

#include "core/defaults.h"
#include "tools/summarize/summarizesession.h"
#include "tools/summarize/summarizesettings.h"

namespace velmora {

std::optional<QString> SummarizePreview::read(const Defaults &defaults) {
    // Presence is tested apart from the value, so a key set to an empty or unknown string still
    // counts as a preview.
    if (!defaults.contains(kSummarizePreviewState.name))
        return std::nullopt;
    return defaults.get(kSummarizePreviewState);
}

QString SummarizePreview::sampleMemo() {
    return QStringLiteral(
        "件名：本社移転のお知らせ\n\n社員各位\n\n総務部の森です。本社の移転について、決定事項をお知らせします。\n\n"
        "新本社は港区芝浦3丁目4番の「芝浦ベイフロントタワー」8階です。移転日は11月15日（金）、新オフィスでの業務開始"
        "は11月18日（月）です。\n\n11月14日（木）の17時までに、各自の私物と書類を配布する段ボール箱に詰めてください。"
        "箱は11月11日（月）に各部署へ届けます。パソコンとモニターは情報システム部が運びますので、梱包は不要です。\n\n"
        "新オフィスでは座席を固定せず、フリーアドレス制を導入します。個人のロッカーは1人1つ用意します。\n\n"
        "移転当日は旧オフィスに入館できません。ご不明な点は11月8日（金）までに総務部（内線2045）へお問い合わせくだ"
        "さい。");
}

QString SummarizePreview::sampleKeyPoints() {
    return QStringLiteral(
        "- 本社は11月15日（金）に芝浦ベイフロントタワー8階へ移転し、11月18日（月）から新オフィスで業務を開始いたし"
        "ます。\n- 11月14日（木）17時までに、私物と書類を配布の段ボール箱に詰めます。箱は11月11日（月）に各部署へ届"
        "きます。\n- パソコンとモニターは情報システム部が運ぶため、梱包は不要です。\n- 新オフィスはフリーアドレス制で"
        "、個人ロッカーを1人1つ用意します。\n- 移転当日は旧オフィスに入館できません。\n- 質問は11月8日（金）までに総"
        "務部（内線2045）へ。");
}

QString SummarizePreview::sampleShort() {
    return QStringLiteral(
        "本社は11月15日（金）に、港区の芝浦ベイフロントタワー8階へ移転し、11月18日（月）から新オフィスで業務を始めま"
        "す。私物と書類は11月14日（木）17時までに配布の段ボール箱に詰め、パソコンとモニターは情報システム部が運びま"
        "す。新オフィスはフリーアドレス制で、質問は11月8日（金）までに総務部（内線2045）へ受け付けます。");
}

TextToolSession::PreviewLook SummarizePreview::look(const QString &state, SummaryStyle style) {
    const QString memo = sampleMemo();
    TextToolSession::PreviewLook look;
    if (state == u"typing" || state == u"missing") {
        look.text = memo;
    } else if (state == u"running") {
        look.text = memo;
        // A cut at 110 UTF-16 units stands for a reply partway through; it is taken from the
        // bullets whatever the style.
        look.result = sampleKeyPoints().left(110);
        look.running = true;
    } else if (state == u"done" || state == u"edited" || state == u"short") {
        look.text = memo;
        // "done" follows the style, while "short" gives the paragraph for either style.
        look.result = state == u"short" || style == SummaryStyle::Short ? sampleShort() : sampleKeyPoints();
        look.edited = state == u"edited";
    } else if (state == u"failed") {
        look.text = memo;
        look.failed = true;
    } else if (state == u"over") {
        // Twenty copies of a memo of some 300 characters take the text well past the limit of
        // 5,000.
        for (int i = 0; i < 20; ++i)
            look.text += memo + QStringLiteral("\n\n");
    }
    return look;
}

void SummarizePreview::apply(SummarizeSession &session, const QString &state) {
    // The style goes first because look and showPreview both work from the session's current
    // style.
    if (state == u"short")
        session.setStyle(SummaryStyle::Short);
    session.showPreview(look(state, session.style()));
}

} // namespace velmora
