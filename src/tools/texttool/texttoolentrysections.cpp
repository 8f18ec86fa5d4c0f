/*
 * Shows a history entry's original text and its result as two sections, each with a heading,
 * facts, an optional note, and copy and send buttons. Texts::from picks the texts out of the
 * entry's artifacts; build then creates the sections and starts a counter for a text whose length
 * was not available at once. Each finished count and each language change runs retranslate, which
 * derives the headings again and puts them into the existing widgets. The text views themselves
 * are made once and stay.
 */
#include "tools/texttool/texttoolentrysections.h"

#include "text/countlabel.h"
#include "text/textcount.h"
#include "ui/copybutton.h"
#include "ui/styledlabel.h"
#include "workspace/entrysection.h"
#include "workspace/sendtobutton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velmora {

namespace {

bool isText(const LibraryArtifact &artifact, LibraryArtifact::Role role) {
    return artifact.role == role && artifact.kind == LibraryArtifact::Kind::Text;
}

// Runs recorded before an unknown language was kept as none stored it as an empty code.
std::optional<QString> knownLanguage(const std::optional<QString> &code) {
    if (code && code->isEmpty())
        return std::nullopt;
    return code;
}

// Fills in only what depends on the language or on a finished count. The send button must already
// have content, since it is dereferenced here; makeSection sets it.
void present(TextToolEntrySections::Section &section, const TextToolEntrySections::Heading &heading) {
    section.title->setText(heading.title);
    section.facts->setText(heading.facts.join(QStringLiteral(" · ")));
    section.note->setText(heading.note.value_or(QString()));
    section.note->setVisible(heading.note.has_value());
    // The content is copied and set back so that the text, original and origin survive while the
    // file name follows the translated title.
    SendableText sendable = *section.sendTo->content();
    sendable.fileName = heading.title;
    section.sendTo->setContent(sendable);
}

} // namespace

// The first text input wins, while for outputs the last one that is not empty wins: outputs "A",
// "B" and "" give "B". An entry with only empty outputs has no output text.
TextToolEntrySections::Texts TextToolEntrySections::Texts::from(const HistoryEntryDetail &detail) {
    Texts texts;
    for (const LibraryArtifact &artifact : detail.artifacts) {
        if (isText(artifact, LibraryArtifact::Role::Input)) {
            texts.inputText = artifact.text;
            texts.inputLanguage = knownLanguage(artifact.language);
            break;
        }
    }
    for (const LibraryArtifact &artifact : detail.artifacts) {
        if (isText(artifact, LibraryArtifact::Role::Output) && artifact.text && !artifact.text->isEmpty()) {
            texts.outputText = artifact.text;
            texts.outputLanguage = knownLanguage(artifact.language);
        }
    }
    // atOnce may give no length; build then leaves the counting to a TextCount.
    if (texts.inputText)
        texts.inputLength = TextCount::atOnce(*texts.inputText, texts.inputLanguage);
    if (texts.outputText)
        texts.outputLength = TextCount::atOnce(*texts.outputText, texts.outputLanguage);
    // An entry without a recorded outcome does not count as unfinished.
    texts.unfinished = detail.outcome && *detail.outcome != ActivityEvent::Outcome::Completed;
    return texts;
}

QStringList TextToolEntrySections::Texts::inputFacts(const std::optional<QString> &languageName) const {
    QStringList facts;
    if (languageName)
        facts.append(*languageName);
    if (inputLength)
        facts.append(countLabel(*inputLength));
    return facts;
}

// Sets up only the empty column; the sections appear when build is called with the texts.
TextToolEntrySections::TextToolEntrySections(const HistoryEntryDetail &detail, const QStringList &searchTerms,
                                             ToolHandoff &handoff, WorkspaceTool from, QWidget *parent)
    : QWidget(parent), m_detail(detail), m_terms(searchTerms), m_handoff(handoff), m_from(from) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(24);
}

void TextToolEntrySections::build(const Texts &texts) {
    const auto counter = [this](const std::optional<QString> &text, const std::optional<QString> &language,
                                const std::optional<TextLength> &length) -> TextCount * {
        // No counter is needed without a text or when its length is known, so the member stays
        // null and addLengths passes over it.
        if (!text || length)
            return nullptr;
        auto *count = new TextCount(this);
        connect(count, &TextCount::counted, this, &TextToolEntrySections::retranslate);
        count->count(*text, language);
        return count;
    };
    m_inputCount = counter(texts.inputText, texts.inputLanguage, texts.inputLength);
    m_outputCount = counter(texts.outputText, texts.outputLanguage, texts.outputLength);
    if (texts.hasInput()) {
        m_original = makeSection(*texts.inputText, std::nullopt);
        m_layout->addWidget(m_original.widget);
    }
    if (texts.hasResult()) {
        m_result = makeSection(texts.outputText.value_or(QString()), texts.inputText);
        // A result section can exist without output text. Its heading and note still show, while
        // the empty text view and the buttons that would act on it are hidden.
        if (!texts.outputText) {
            m_result.text->hide();
            m_result.copy->hide();
            m_result.sendTo->hide();
        }
        m_layout->addWidget(m_result.widget);
    }
    m_layout->addStretch(1);
    // The sections are made with blank headings, so this first pass is what fills them.
    retranslate();
}

// The original is passed only for the result, so that sending it on can carry the source text
// along.
TextToolEntrySections::Section TextToolEntrySections::makeSection(const QString &text,
                                                                  const std::optional<QString> &original) {
    Section section;
    section.widget = new QWidget(this);
    auto *column = new QVBoxLayout(section.widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    auto *heading = new QVBoxLayout;
    heading->setSpacing(2);
    section.title = new StyledLabel(QString(), Typography::SectionHeader);
    section.title->setHeading(true);
    section.facts = new StyledLabel(QString(), Typography::Meta);
    section.facts->setColor(ColorName::TextSecondary);
    heading->addWidget(section.title);
    heading->addWidget(section.facts);
    top->addLayout(heading, 1);
    section.copy = new CopyButton(false);
    section.copy->setCopyText(text);
    section.sendTo = new SendToButton(m_handoff);
    SendableText sendable;
    sendable.text = text;
    sendable.original = original;
    sendable.from = m_from;
    section.sendTo->setContent(sendable);
    top->addWidget(section.copy, 0, Qt::AlignTop);
    top->addWidget(section.sendTo, 0, Qt::AlignTop);
    column->addLayout(top);
    section.note = new StyledLabel(QString(), Typography::Body);
    section.note->setColor(ColorName::TextSecondary);
    section.note->setWordWrap(true);
    // Hidden until present finds a note in the heading.
    section.note->hide();
    column->addWidget(section.note);
    section.text = makeEntryText(text, m_terms, this);
    column->addWidget(section.text);
    return section;
}

// Puts finished counts into texts whose lengths were still open. A count still under way has no
// length and leaves the field as it was.
void TextToolEntrySections::addLengths(Texts &texts) const {
    if (m_inputCount && m_inputCount->length())
        texts.inputLength = m_inputCount->length();
    if (m_outputCount && m_outputCount->length())
        texts.outputLength = m_outputCount->length();
}

void TextToolEntrySections::retranslate() {
    // Headings are texts of the in-app language: the tool derives them again.
    derive();
    // The widget is null for a section that build did not make, so its heading is not asked for.
    if (m_original.widget)
        present(m_original, originalHeading());
    if (m_result.widget)
        present(m_result, resultHeading());
}

void TextToolEntrySections::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace velmora
