#pragma once

#include "tools/summarize/summarizedraft.h"
#include "tools/summarize/summarylanguage.h"
#include "tools/summarize/summarystyle.h"
#include "tools/texttool/texttoolsession.h"

#include <optional>

namespace velmora {

// The state and engine of the Summarize page on the text-tool kit: the language found in the
// text, the chosen style and output language beside the kit's text and result, one summary at a
// time streamed into the result. Main thread only.
class SummarizeSession : public TextToolSession {
    Q_OBJECT
public:
    using Dependencies = TextToolSession::Dependencies;

    // Detection reads at most this many characters from the start of the text.
    static constexpr qint64 kDetectedCharacters = 2000;

    explicit SummarizeSession(Dependencies dependencies, QObject *parent = nullptr);

    // The code of the language found in the first characters of the text; none for an empty
    // text or when nothing was recognised.
    std::optional<QString> detected() const { return m_detected; }
    SummaryStyle style() const { return m_style; }
    SummaryLanguage language() const { return m_language; }
    // The style the shown summary was made with; none before a run, after one without text and
    // after a draft came back.
    std::optional<SummaryStyle> resultStyle() const { return m_resultStyle; }
    DraftStore<SummarizeDraft> *drafts() const {
        return static_cast<DraftStore<SummarizeDraft> *>(TextToolSession::drafts());
    }

    // No run under way and a text of 1 to 5000 characters (white space counts); a preview's look
    // may show it, but start() runs nothing there.
    bool canSummarize() const { return canStart(); }
    // The code the next run writes in: "en", "ja", or what was detected (none when nothing).
    std::optional<QString> outputLanguageCode() const { return velmora::outputLanguageCode(m_language, m_detected); }

    // Both apply to the next run; the shown summary keeps its own.
    void setStyle(SummaryStyle style);
    void setLanguage(SummaryLanguage language);

    SummarizeDraft makeDraft() const;
    void restore(const SummarizeDraft &draft);
    // The preview's look with the chosen style as the summary's.
    void showPreview(const PreviewLook &look) override;

signals:
    void detectedChanged();
    void styleChanged();
    void languageChanged();
    void resultStyleChanged();

protected:
    TextToolRun makeRun() override;
    void resetResult() override;
    void textDidChange() override { updateDetection(); }
    void runStarted() override { setResultStyle(m_style); }
    void runEnded(const StreamedReply::Result &reply) override;

private:
    void updateDetection();
    void setResultStyle(std::optional<SummaryStyle> style);

    std::optional<QString> m_detected;
    SummaryStyle m_style = SummaryStyle::KeyPoints;
    SummaryLanguage m_language = SummaryLanguage::SameAsText;
    std::optional<SummaryStyle> m_resultStyle;
};

} // namespace velmora
