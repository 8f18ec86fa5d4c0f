#include "tools/summarize/summarizeentrysections.h"

#include "text/countlabel.h"
#include "text/searchmatches.h"
#include "tools/summarize/summarizemeasurements.h"
#include "tools/summarize/summarylanguage.h"
#include "ui/copybutton.h"
#include "ui/environment.h"
#include "ui/styledlabel.h"
#include "workspace/sendtobutton.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace velmora {

namespace {

QString translated(const char *text, const char *comment) {
    return QCoreApplication::translate("Summarize", text, comment);
}

QString originalTitle() {
    return translated("Original", "History entry section with the text that was summarized");
}

QString summaryTitle() {
    return translated("Summary", "History entry section with the summary");
}

bool isText(const LibraryArtifact &artifact, LibraryArtifact::Role role) {
    return artifact.role == role && artifact.kind == LibraryArtifact::Kind::Text;
}

// The language's name in the in-app language (the default locale follows it).
std::optional<QString> interfaceLanguageName(const std::optional<QString> &code) {
    if (!code)
        return std::nullopt;
    return languageDisplayName(*code, QLocale().name());
}

} // namespace

SummarizeEntrySections::Content SummarizeEntrySections::Content::from(const HistoryEntryDetail &detail) {
    Content content;
    for (const LibraryArtifact &artifact : detail.artifacts) {
        if (isText(artifact, LibraryArtifact::Role::Input)) {
            content.inputText = artifact.text;
            content.inputLanguage = artifact.language;
            break;
        }
    }
    for (const LibraryArtifact &artifact : detail.artifacts) {
        if (isText(artifact, LibraryArtifact::Role::Output) && artifact.text && !artifact.text->isEmpty()) {
            content.outputText = artifact.text;
            content.outputLanguage = artifact.language;
        }
    }
    if (detail.outcome && *detail.outcome != ActivityEvent::Outcome::Completed) {
        content.note = content.outputText ? translated("The summary stopped partway through.",
                                                       "History entry note above an incomplete summary")
                                          : translated("Summary failed.", "History entry note for a run without text");
    }
    // Measurements that do not decode only lose the style.
    if (detail.measurements) {
        if (const std::optional<SummarizeMeasurements> measurements =
                SummarizeMeasurements::decode(*detail.measurements))
            content.style = measurements->style;
    }
    return content;
}

QStringList SummarizeEntrySections::Content::originalFacts() const {
    QStringList facts;
    if (const std::optional<QString> name = interfaceLanguageName(inputLanguage))
        facts.append(*name);
    if (inputText)
        facts.append(countLabel(*inputText, inputLanguage));
    return facts;
}

QStringList SummarizeEntrySections::Content::summaryFacts() const {
    QStringList facts;
    if (style)
        facts.append(title(*style));
    if (outputText) {
        if (const std::optional<QString> name = interfaceLanguageName(outputLanguage))
            facts.append(*name);
        facts.append(countLabel(*outputText, outputLanguage));
    }
    return facts;
}

SummarizeEntrySections::SummarizeEntrySections(const HistoryEntryDetail &detail, const QStringList &searchTerms,
                                               ToolHandoff &handoff, QWidget *parent)
    : QWidget(parent), m_detail(detail), m_terms(searchTerms), m_handoff(handoff) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);
    m_content = Content::from(detail);
    if (m_content.hasOriginal()) {
        m_original = makeSection(*m_content.inputText, std::nullopt);
        layout->addWidget(m_original.widget);
    }
    if (m_content.hasSummary()) {
        m_summary = makeSection(m_content.outputText.value_or(QString()), m_content.inputText);
        if (!m_content.outputText) {
            m_summary.text->hide();
            m_summary.copy->hide();
            m_summary.sendTo->hide();
        }
        layout->addWidget(m_summary.widget);
    }
    layout->addStretch(1);
    retranslate();
}

SummarizeEntrySections::Section SummarizeEntrySections::makeSection(const QString &text,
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
    sendable.from = WorkspaceTool::Summarize;
    section.sendTo->setContent(sendable);
    top->addWidget(section.copy, 0, Qt::AlignTop);
    top->addWidget(section.sendTo, 0, Qt::AlignTop);
    column->addLayout(top);
    section.note = new StyledLabel(QString(), Typography::Body);
    section.note->setColor(ColorName::TextSecondary);
    section.note->setWordWrap(true);
    section.note->hide();
    column->addWidget(section.note);
    section.text = new QLabel;
    section.text->setTextFormat(Qt::RichText);
    section.text->setWordWrap(true);
    section.text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    section.text->setFont(fontFor(Typography::Reading, Environment::textSize(this)));
    section.text->setText(
        highlightedHtml(text, m_terms, Environment::color(this, ColorName::Highlight).name(QColor::HexArgb)));
    column->addWidget(section.text);
    return section;
}

void SummarizeEntrySections::retranslate() {
    // Notes, style and language names are texts of the in-app language: derive them again.
    m_content = Content::from(m_detail);
    if (m_original.widget) {
        m_original.title->setText(originalTitle());
        m_original.facts->setText(m_content.originalFacts().join(QStringLiteral(" · ")));
        SendableText sendable = *m_original.sendTo->content();
        sendable.fileName = originalTitle();
        m_original.sendTo->setContent(sendable);
    }
    if (m_summary.widget) {
        m_summary.title->setText(summaryTitle());
        m_summary.facts->setText(m_content.summaryFacts().join(QStringLiteral(" · ")));
        m_summary.note->setText(m_content.note.value_or(QString()));
        m_summary.note->setVisible(m_content.note.has_value());
        SendableText sendable = *m_summary.sendTo->content();
        sendable.fileName = summaryTitle();
        m_summary.sendTo->setContent(sendable);
    }
}

void SummarizeEntrySections::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace velmora
