/*
 * Builds the Translate page's source and result panes and keeps them in step with the session.
 * makeParts() creates the widgets first, and the private constructor then wires them. Picks in the
 * menus and pills go to the session, whose change signals come back through refreshSource() or the
 * tone selection, so the session holds the state and the widgets only show it. A refresh of the
 * result pane in turn triggers refreshResult().
 */
#include "tools/translate/translatepanes.h"

#include "text/wordcount.h"
#include "tools/texttool/textsourceeditor.h"
#include "tools/texttool/texttoolcount.h"
#include "tools/texttool/texttoolrunbutton.h"
#include "tools/translate/swapbutton.h"
#include "tools/translate/translatesession.h"
#include "ui/button.h"
#include "ui/copybutton.h"
#include "ui/environment.h"
#include "ui/languagemenu.h"
#include "ui/optionpills.h"
#include "ui/resulttextview.h"
#include "ui/styledlabel.h"
#include "ui/workspacepane.h"
#include "workspace/selectionsendto.h"
#include "workspace/sendtobutton.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QStackedLayout>

namespace velmora {

namespace {

// Translates with the "Translate" table; being a class, it lets lupdate see which table.
struct TranslateTr {
    Q_DECLARE_TR_FUNCTIONS(Translate)
};

// The two languages of the menus, named in the interface's language.
QList<LanguageMenu::Choice> languageChoices() {
    QList<LanguageMenu::Choice> choices;
    for (TranslateLanguage language : allTranslateLanguages())
        choices.append({toString(language), interfaceName(language)});
    return choices;
}

// None stands for automatic detection here and in codeOf(); an unknown code also becomes none.
std::optional<TranslateLanguage> languageOf(const std::optional<QString> &code) {
    return code ? translateLanguageFromString(*code) : std::nullopt;
}

std::optional<QString> codeOf(std::optional<TranslateLanguage> language) {
    return language ? std::optional(toString(*language)) : std::nullopt;
}

QString plainSourceCount(int n) {
    return TranslateTr::tr("%Ln characters", "Character count of the source", n);
}

// Both numbers arrive as finished strings, so any digit grouping is up to the caller.
QString sourceCountNearLimit(const QString &count, const QString &limit) {
    return TranslateTr::tr("%1 / %2 characters",
                           "Source character count near or over the limit; Translate is disabled over it")
        .arg(count, limit);
}

QString detectTitle() {
    return TranslateTr::tr("Detect language", "Source language menu item and label");
}

// The result pane's title: the language menu, then the tone. Short of room the tone gives way
// first (its pills, then its menu's title, down to the menu's symbol); only then does the
// language's name.
class ResultTitle : public QWidget {
public:
    // Takes both widgets as children, so they are destroyed with it. It has no layout object;
    // place() positions them.
    ResultTitle(QWidget *language, QWidget *tone) : m_language(language), m_tone(tone) {
        language->setParent(this);
        tone->setParent(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override {
        const QSize language = m_language->sizeHint();
        const QSize tone = m_tone->sizeHint();
        return {language.width() + kSpacing + tone.width(), std::max(language.height(), tone.height())};
    }
    // Only the width shrinks below the ideal; the height stays that of the taller child.
    QSize minimumSizeHint() const override {
        const QSize hint = sizeHint();
        return {m_language->minimumSizeHint().width() + kSpacing + m_tone->minimumSizeHint().width(), hint.height()};
    }

protected:
    bool event(QEvent *event) override {
        // Qt posts this event when a child's size hint may have changed, such as after a new menu
        // title. With no layout to react to it, the title must pass its own new hint upward and
        // place the children again.
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            place();
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        place();
    }

private:
    static constexpr int kSpacing = 12;

    // The language gets its ideal width as long as the tone keeps its minimum, and the tone takes
    // the rest. With an ideal of 80 and a tone minimum of 40, a width of 300 gives 80 and 208; a
    // width of 110 gives 58 and 40. The max() calls keep a very narrow title from producing
    // negative widths.
    void place() {
        const int languageIdeal = m_language->sizeHint().width();
        const int language =
            std::max(0, std::min(languageIdeal, width() - kSpacing - m_tone->minimumSizeHint().width()));
        const int tone = std::max(0, width() - language - kSpacing);
        const auto put = [this](QWidget *widget, int x, int w) {
            // Each child is at most as tall as its hint and is centred vertically, so children of
            // different heights share a middle line.
            const int h = std::min(height(), widget->sizeHint().height());
            widget->setGeometry(x, (height() - h) / 2, w, h);
        };
        put(m_language, 0, language);
        put(m_tone, language + kSpacing, tone);
    }

    QWidget *m_language;
    QWidget *m_tone;
};

} // namespace

// MARK: - Panes

TranslatePanes::Parts TranslatePanes::makeParts(TranslateSession &session, TextModelReadiness &model,
                                                ToolHandoff &handoff) {
    // Uses no TranslatePanes member, since it runs before the object's base class is constructed.
    Parts parts;
    parts.sourceMenu = new LanguageMenu(&languageChoices, detectTitle());
    parts.source = new TextSourcePane(
        {.tool = WorkspaceTool::Translate,
         .titleText = {},
         .title = parts.sourceMenu,
         .run = new TextToolRunButton(
             session, model, [] { return TranslateTr::tr("Translate", "Button that starts a translation"); },
             [] { return TranslateTr::tr("Stop", "Button that stops a running translation"); }),
         .placeholder = [] { return TranslateTr::tr("Paste or type Japanese or English text.", "Empty source pane"); },
         .clear = [] { return TranslateTr::tr("Clear", "Clears the source pane"); },
         .count = &plainSourceCount,
         .countNearLimit = &sourceCountNearLimit},
        session, handoff);
    parts.source->setSwapEdge(Qt::RightEdge);

    parts.targetMenu = new LanguageMenu(&languageChoices);
    QVariantList tones;
    for (TranslateTone tone : allTranslateTones())
        tones.append(static_cast<int>(tone));
    // The pills carry each tone as an int in a QVariant; every reader has to cast it back to
    // TranslateTone.
    parts.tones = new OptionPills(tones, static_cast<int>(session.tone()), [](const QVariant &value) {
        return pillTitle(static_cast<TranslateTone>(value.toInt()));
    });
    // In a narrow header the tone gives up width before the language's name does: a speech
    // bubble stands for its title, which becomes the tooltip.
    Environment::setCompressesHeaderOptions(parts.tones, true);
    parts.tones->fallbackMenu()->setCompactSymbol(QStringLiteral("text.bubble"));
    // Shown in place of a result. The stretch keeps the label at the top, and refreshResult()
    // supplies its text.
    auto *empty = new QWidget;
    auto *emptyLayout = new QVBoxLayout(empty);
    emptyLayout->setContentsMargins(16, 16, 16, 16);
    parts.emptyResult = new StyledLabel(QString(), Typography::Reading);
    parts.emptyResult->setColor(ColorName::TextTertiary);
    parts.emptyResult->setWordWrap(true);
    emptyLayout->addWidget(parts.emptyResult);
    emptyLayout->addStretch(1);
    parts.result = new TextToolResultPane(
        {.tool = WorkspaceTool::Translate,
         .title = new ResultTitle(parts.targetMenu, parts.tones),
         .empty = empty,
         .failed = nullptr,
         .animated = false,
         .fileName = [] { return TranslateTr::tr("Translation", "History entry section with the translated text"); },
         .runningNote = {},
         .cutNote =
             [] {
                 return TranslateTr::tr("The translation stopped partway through.",
                                        "Result pane note when the translation was cut short");
             },
         .editedNote =
             [] { return TranslateTr::tr("Edited", "Result pane note after the user edits the translation"); },
         .count =
             [](const TextToolSession &translate, const std::optional<TextLength> &length) {
                 // This cast and the one in countLanguage hold because the pane is given a
                 // TranslateSession at the end of this call.
                 return resultCountLabel(static_cast<const TranslateSession &>(translate), length);
             },
         .measure =
             [](const QString &text, const std::optional<QString> &code) {
                 // The count is in words for either language; resultCountLabel() labels it as
                 // words and relies on that.
                 return TextLength{false, countWords(text, code)};
             },
         .countLanguage =
             [](const TextToolSession &translate) {
                 return std::optional(countLanguage(static_cast<const TranslateSession &>(translate)));
             }},
        session, handoff);
    parts.result->setSwapEdge(Qt::LeftEdge);
    return parts;
}

// The base class needs both panes at construction, so the parts are made first and passed to the
// private constructor, which can also keep the menus and pills.
TranslatePanes::TranslatePanes(TranslateSession &session, TextModelReadiness &model, ToolHandoff &handoff,
                               QWidget *parent)
    : TranslatePanes(makeParts(session, model, handoff), session, parent) {}

TranslatePanes::TranslatePanes(Parts parts, TranslateSession &session, QWidget *parent)
    : TextToolPanes(parts.source, parts.result, parent), m_session(session), m_sourceMenu(parts.sourceMenu),
      m_targetMenu(parts.targetMenu), m_tones(parts.tones), m_emptyResult(parts.emptyResult),
      m_sourcePane(parts.source), m_resultPane(parts.result) {
    // Goes through pickSource() and not straight to the session, because picking the target's
    // language has to swap.
    connect(m_sourceMenu, &LanguageMenu::selected, this,
            [this](const std::optional<QString> &code) { pickSource(languageOf(code)); });
    connect(m_targetMenu, &LanguageMenu::selected, this, [this](const std::optional<QString> &code) {
        // A selection without a known code leaves the target as it is.
        m_session.setTarget(languageOf(code).value_or(m_session.target()));
    });
    connect(m_tones, &OptionPills::selected, this, [this](const QVariant &value) {
        const auto tone = static_cast<TranslateTone>(value.toInt());
        // Picking the current tone again does not reach the session.
        if (tone != m_session.tone())
            m_session.setTone(tone);
    });

    m_swap = new SwapButton(QStringLiteral("arrow.left.arrow.right"), this);
    connect(m_swap, &QAbstractButton::clicked, this, [this] { m_session.swap(); });
    // The button is laid over the middle of the panes, so it has to be on top of its siblings to
    // be seen and clicked.
    m_swap->raise();

    // The source title depends on the chosen and the detected language, and the result's count on
    // the target, so one slot serves all three signals.
    for (auto signal :
         {&TranslateSession::chosenSourceChanged, &TranslateSession::detectedChanged, &TranslateSession::targetChanged})
        connect(&session, signal, this, &TranslatePanes::refreshSource);
    connect(&session, &TranslateSession::toneChanged, this,
            [this] { m_tones->setSelection(static_cast<int>(m_session.tone())); });
    // refreshSource() calls the pane's refresh(), so refreshResult() must not do so itself, or the
    // two could call each other without end.
    connect(m_resultPane, &TextToolResultPane::refreshed, this, &TranslatePanes::refreshResult);

    // Has to come last: it uses the swap button without a null check and, through refreshSource(),
    // gives the menus their first titles and selections.
    retranslate();
}

std::pair<int, int> TranslatePanes::paneWidths(int width) {
    return TextToolCount::paneWidths(width);
}

// Half the difference of the two scaled sizes, which centres the smaller within the larger: with
// 36 and 24 the offset is 6.
int TranslatePanes::swapOffset() const {
    const TextSize size = Environment::textSize(this);
    return int((scaled(size, 36, 4) - scaled(size, 24, 4)) / 2);
}

// A chosen language wins over a detected one, and only the detected one is marked: Japanese found
// in the text reads "日本語 (detected)". With neither, the title is the menu's detect item.
QString TranslatePanes::sourceTitle(const TranslateSession &session) {
    if (session.chosenSource())
        return interfaceName(session.resolvedSource());
    if (const std::optional<TranslateLanguage> detected = session.detected())
        return TranslateTr::tr("%1 (detected)", "Source language menu label: the language detected from the text")
            .arg(interfaceName(*detected));
    return detectTitle();
}

bool TranslatePanes::canAct(const TranslateSession &session) {
    return !session.result().isEmpty() && !session.isRunning();
}

// Follows the target and not the text itself, so the count may change when the target does.
QString TranslatePanes::countLanguage(const TranslateSession &session) {
    return session.target() == TranslateLanguage::English ? QStringLiteral("en") : QStringLiteral("ja");
}

std::optional<QString> TranslatePanes::resultCountLabel(const TranslateSession &session,
                                                        const std::optional<TextLength> &length) {
    // Tested first, so text that arrives during a run is not counted until the run ends.
    if (session.isRunning())
        return TranslateTr::tr("Translating…", "Result pane note while translating");
    if (!canAct(session) || !length)
        return std::nullopt;
    // Qt picks the plural form from an int, hence the narrowing.
    const int words = static_cast<int>(length->count);
    return TranslateTr::tr("%n words", "Result pane word count", words);
}

// Excess length is checked before failure, so a source that is too long shows the length message
// even after a failed run.
QString TranslatePanes::emptyResultText(const TranslateSession &session) {
    if (session.isTooLong())
        return TextToolResultPane::tooLongText();
    if (session.isFailed())
        return TranslateTr::tr("The translation didn't finish. Try again.",
                               "Result pane after a translation failed with no text");
    return TranslateTr::tr("The translation appears here.", "Empty result pane");
}

// Picking the language that is already the target swaps the two sides instead of setting the same
// language on both. With English as the target, picking English as the source calls swap().
// Automatic, passed as none, never swaps.
void TranslatePanes::pickSource(std::optional<TranslateLanguage> language) {
    if (language && *language == m_session.target()) {
        m_session.swap();
        return;
    }
    m_session.setChosenSource(language);
}

// Runs after each refresh of the result pane. Languages cannot be swapped with the button while a
// translation runs.
void TranslatePanes::refreshResult() {
    m_emptyResult->setText(emptyResultText(m_session));
    m_swap->setEnabled(!m_session.isRunning());
}

void TranslatePanes::refreshSource() {
    m_sourceMenu->setTitle(sourceTitle(m_session));
    // The selection is the user's choice, not the detected language, so under automatic detection
    // it is none while the title may still name a language.
    m_sourceMenu->setSelection(codeOf(m_session.chosenSource()));
    m_sourceMenu->setDetectTitle(detectTitle());
    m_targetMenu->setTitle(interfaceName(m_session.target()));
    m_targetMenu->setSelection(toString(m_session.target()));
    m_sourcePane->update();
    m_resultPane->update();
    // The result's word count depends on the target.
    m_resultPane->refresh();
}

// Sets every text that is stored in a widget and would otherwise stay in the old language. It
// serves both the constructor and a language change.
void TranslatePanes::retranslate() {
    m_sourceMenu->setAccessibleName(TranslateTr::tr("Source language", "VoiceOver label"));
    m_targetMenu->setAccessibleName(TranslateTr::tr("Translation language", "VoiceOver label"));
    m_tones->setAccessibleName(TranslateTr::tr("Tone", "Label before the tone pills on the Translate page"));
    const QString swap = TranslateTr::tr("Swap languages", "Button between the panes");
    m_swap->setToolTip(swap);
    m_swap->setAccessibleName(swap);
    // The pills re-read their titles.
    QVariantList tones;
    for (TranslateTone tone : allTranslateTones())
        tones.append(static_cast<int>(tone));
    m_tones->setOptions(tones);
    // Set again from the session, so the selection does not depend on what replacing the options
    // does to it.
    m_tones->setSelection(static_cast<int>(m_session.tone()));
    refreshSource();
}

void TranslatePanes::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void TranslatePanes::placed(const QRect &inner) {
    // Placed again once it is there.
    if (!m_swap)
        return;
    // The button is a square centred across the panes: with the left edge at 0, a width of 800 and
    // a side of 32, it starts at 384.
    const int side = m_swap->sizeHint().width();
    m_swap->setGeometry(inner.left() + (inner.width() - side) / 2, inner.top() + swapOffset(), side, side);
}

} // namespace velmora
