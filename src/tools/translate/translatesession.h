#pragma once

#include "tools/texttool/texttoolsession.h"
#include "tools/translate/translatedraft.h"
#include "tools/translate/translatelanguage.h"
#include "tools/translate/translatetone.h"

#include <optional>

namespace velmora {

// The state and engine of the Translate page on the text-tool kit: the language pair and tone
// beside the kit's text and result, one translation at a time streamed into the result. Main
// thread only.
class TranslateSession : public TextToolSession {
    Q_OBJECT
public:
    // The most characters a run takes.
    static constexpr qint64 kMaxCharacters = 5000;

    using Dependencies = TextToolSession::Dependencies;

    explicit TranslateSession(Dependencies dependencies, QObject *parent = nullptr);

    std::optional<TranslateLanguage> chosenSource() const { return m_chosenSource; }
    std::optional<TranslateLanguage> detected() const { return m_detected; }
    TranslateLanguage target() const { return m_target; }
    TranslateTone tone() const { return m_tone; }
    std::optional<TranslateTone> resultTone() const { return m_resultTone; }
    DraftStore<TranslateDraft> *drafts() const {
        return static_cast<DraftStore<TranslateDraft> *>(TextToolSession::drafts());
    }

    // No run under way, and a text of 1 to 5000 characters (white space counts).
    bool canTranslate() const { return canStart(); }
    // The chosen source, else the detected one, else the other language of the target.
    TranslateLanguage resolvedSource() const;

    // None: detect the source from the text.
    void setChosenSource(std::optional<TranslateLanguage> source);
    // Swaps instead when a chosen source equals the new target.
    void setTarget(TranslateLanguage target);
    void setTone(TranslateTone tone);
    // The translation becomes the source and the languages change places. Nothing during a run.
    void swap();

    TranslateDraft makeDraft() const;
    void restore(const TranslateDraft &draft);
    // The preview's look with the tone as the result's style.
    void showPreview(const PreviewLook &look) override;

signals:
    void chosenSourceChanged();
    void detectedChanged();
    void targetChanged();
    void toneChanged();
    void resultToneChanged();

protected:
    TextToolRun makeRun() override;
    void resetResult() override;
    void textDidChange() override { updateDetection(); }
    void runStarted() override { setResultTone(m_tone); }
    void runEnded(const StreamedReply::Result &reply) override;
    // Received text is detected afresh.
    void willReceive() override;

private:
    void updateDetection();
    void setDetected(std::optional<TranslateLanguage> detected);
    void setTargetValue(TranslateLanguage target);
    void setResultTone(std::optional<TranslateTone> tone);

    std::optional<TranslateLanguage> m_chosenSource;
    std::optional<TranslateLanguage> m_detected;
    TranslateLanguage m_target = TranslateLanguage::English;
    TranslateTone m_tone = TranslateTone::Natural;
    std::optional<TranslateTone> m_resultTone;
};

} // namespace velmora
