/*
 * Keeps one row of labels in step with a note and its store. setNote stores the text and either
 * counts at once or triggers the debouncer; count runs the counter here or on a worker, and both
 * ways end in show, which refreshes the labels and signals new counts. refresh sets the texts and
 * calls fit, which hides the labels that lack room. The height follows separately, through
 * fitHeight, whenever the warning label is resized, shown or hidden.
 */
#include "notes/notebottombar.h"

#include "core/debouncer.h"
#include "core/runinbackground.h"
#include "notes/notesstore.h"
#include "ui/environment.h"
#include "ui/styledlabel.h"
#include "ui/textsize.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace velmora {

namespace {

// Translates with the "Notes" table; being a class, it lets lupdate see which table.
struct NotesTr {
    Q_DECLARE_TR_FUNCTIONS(Notes)
};

// Both parameters are taken by value and moved into the worker's function, so it reads its own
// copies whatever happens to the bar or its text meanwhile.
QCoro::Task<NoteSummary::Stats> countInBackground(NoteBottomBar::Counter counter, QString text) {
    auto counting = runInBackground([counter = std::move(counter), text = std::move(text)] { return counter(text); });
    co_return co_await std::move(counting);
}

} // namespace

NoteBottomBar::NoteBottomBar(NotesStore &store, QWidget *parent, Counter counter)
    : QWidget(parent), m_store(store), m_counter(std::move(counter)), m_counted(this),
      m_counting(new Debouncer(Debouncer::Mode::Sliding, std::chrono::milliseconds(300), this)),
      m_edited(new StyledLabel(Typography::Meta, this)), m_lines(new StyledLabel(Typography::Meta, this)),
      m_words(new StyledLabel(Typography::Meta, this)), m_characters(new StyledLabel(Typography::Meta, this)),
      m_warning(new StyledLabel(Typography::Meta, this)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(16);
    for (StyledLabel *label : {m_edited, m_lines, m_words, m_characters}) {
        label->setKeepsIdealWidth(true);
        row->addWidget(label, 0, Qt::AlignVCenter);
    }
    m_warning->setColor(ColorName::TextSecondary);
    // Whole sentences: the warning wraps in what the counts leave it, and the bar grows to hold it.
    m_warning->setWordWrap(true);
    // With its width hint ignored, the long sentence can't push the counts out or widen the bar;
    // the label takes the space that is left and wraps there.
    m_warning->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_warning->installEventFilter(this);
    row->addWidget(m_warning, 1, Qt::AlignVCenter);
    row->addStretch(0);
    connect(m_counting, &Debouncer::fired, this, &NoteBottomBar::count);
    connect(&store, &NotesStore::saveFailedChanged, this, &NoteBottomBar::refresh);
    // A store that turns read-only changes the warning's cause.
    connect(&store, &NotesStore::stateChanged, this, &NoteBottomBar::refresh);
    fitHeight();
    refresh();
}

QString NoteBottomBar::editedLabel(const QDateTime &updatedAt, const QLocale &locale) {
    const icu::Locale icuLocale(locale.name().toUtf8().constData());
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::EStyle(icu::DateFormat::kMedium | icu::DateFormat::kRelative), icu::DateFormat::kShort,
        icuLocale));
    QString date;
    if (format) {
        UErrorCode status = U_ZERO_ERROR;
        // The date stands after "Edited", so it takes the form for the middle of a sentence:
        // "today", not "Today", in languages that tell them apart.
        format->setContext(UDISPCTX_CAPITALIZATION_FOR_MIDDLE_OF_SENTENCE, status);
        icu::UnicodeString text;
        format->format(UDate(updatedAt.toMSecsSinceEpoch()), text);
        date = QString::fromUtf16(reinterpret_cast<const char16_t *>(text.getBuffer()), text.length());
    } else {
        date = locale.toString(updatedAt.toLocalTime(), QLocale::ShortFormat);
    }
    return QCoreApplication::translate("Notes", "Edited %1",
                                       "Notes bottom bar: when the note was last edited, such as “today at 22:43”")
        .arg(date);
}

// An equal text in a separate string counts as changed; that costs a recount, but show drops equal
// results. While no characters are shown, the same text is counted again too, unless a background
// count is already under way.
void NoteBottomBar::setNote(const QString &text, const QDateTime &updatedAt) {
    // The same text comes back as the same string: comparing a long one would read all of it.
    const bool changed = !text.isSharedWith(m_text) || (m_stats.characters < 1 && !m_counted.isLoading());
    m_text = text;
    m_updatedAt = updatedAt;
    if (changed) {
        // At once while nothing is counted yet; else once typing pauses.
        if (m_stats.characters < 1) {
            // The text is counted right here, so a trigger still waiting would only count it a
            // second time.
            m_counting->cancel();
            count();
        } else {
            m_counting->trigger();
        }
    }
    refresh();
}

void NoteBottomBar::count() {
    // The text is read when the count runs, so a delayed count takes the newest one. The limit
    // itself still belongs to this thread: 65536 is counted here, 65537 in the background.
    if (m_text.size() > kCountedAtOnce) {
        m_counted.start(countInBackground(m_counter, m_text), [this](const NoteSummary::Stats &stats) { show(stats); });
        return;
    }
    // A longer text's count may still be running, and its late result would replace the one shown
    // next.
    m_counted.cancel();
    show(m_counter(m_text));
}

void NoteBottomBar::show(const NoteSummary::Stats &stats) {
    if (stats == m_stats)
        return;
    m_stats = stats;
    refresh();
    emit statsChanged();
}

QString NoteBottomBar::editedText() const {
    return m_edited->text();
}

// Hidden labels get their texts too, because fit measures them by their size hints to decide what
// can show.
void NoteBottomBar::refresh() {
    m_edited->setText(m_updatedAt.isValid() ? editedLabel(m_updatedAt, QLocale()) : QString());
    m_lines->setText(NotesTr::tr("%n lines", "Notes bottom bar line count", int(m_stats.lines)));
    m_words->setText(NotesTr::tr("%n words", "Notes bottom bar word count", int(m_stats.words)));
    m_characters->setText(
        NotesTr::tr("%n characters", "Notes bottom bar character count, without line breaks", int(m_stats.characters)));
    // The storage's cause says whether keeping the program open still saves the text.
    const std::optional<SaveFailure> failure = m_store.saveFailed() ? m_store.saveFailure() : std::nullopt;
    m_warning->setText(
        failure ? failure->textNote()
                : QCoreApplication::translate("Notes", "Couldn't save. Keep Velmora open so your text isn't lost.",
                                              "Notes bottom bar when saving to the library failed"));
    m_warning->setVisible(m_store.saveFailed());
    fit();
}

void NoteBottomBar::fit() {
    // Takes off the layout's margins of 16 at each side. The 32 in the counts below is the two
    // gaps of 16 between three labels.
    const int room = width() - 32;
    const auto w = [](const StyledLabel *label) { return label->sizeHint().width(); };
    // A warning keeps at least half the bar (all of it when it needs no more): the counts give
    // way to it as they give way to a narrow bar.
    const int warning = m_store.saveFailed() ? std::min(w(m_warning), room / 2) + 16 : 0;
    const int counts = w(m_lines) + w(m_words) + w(m_characters) + 32;
    // Drops the edited time first, then lines and characters together; the word count is never
    // hidden. With a room of 400, counts of 252 and an edited label of 120, everything fits at 120
    // + 16 + 252 = 388. A warning 500 wide then claims 200 + 16, and since 252 + 216 = 468 is too
    // much, the words alone stay beside it.
    const bool all = w(m_edited) + 16 + counts + warning <= room;
    const bool three = !all && counts + warning <= room;
    m_edited->setVisible(all && m_updatedAt.isValid());
    m_lines->setVisible(all || three);
    m_characters->setVisible(all || three);
}

int NoteBottomBar::baseHeight() const {
    return int(scaled(Environment::textSize(this), 36, 4));
}

void NoteBottomBar::fitHeight() {
    // One line of warning keeps the bar at its height; more lines grow it by theirs.
    const int base = baseHeight();
    int height = base;
    // isHidden looks at the label's own flag, so the height also comes out right while the bar
    // itself isn't on screen. With a base of 36 and lines of 16, a warning 48 high gives 48 + 36 -
    // 16 = 68.
    if (!m_warning->isHidden() && m_warning->width() > 0)
        height = std::max(base, m_warning->heightForWidth(m_warning->width()) + base - m_warning->lineHeight());
    if (minimumHeight() != height || maximumHeight() != height)
        setFixedHeight(height);
}

// How the warning wraps depends on the width the layout gives it, which can change while the bar's
// doesn't, as when fit hides a count. So the label's own events set the height.
bool NoteBottomBar::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_warning &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::Hide))
        fitHeight();
    return QWidget::eventFilter(watched, event);
}

// Asked relative to the bar, so the answer holds even while the bar or its window is hidden.
bool NoteBottomBar::showsEdited() const {
    return m_edited->isVisibleTo(this);
}

bool NoteBottomBar::showsAllCounts() const {
    return m_lines->isVisibleTo(this) && m_characters->isVisibleTo(this);
}

bool NoteBottomBar::showsWarning() const {
    return m_warning->isVisibleTo(this);
}

bool NoteBottomBar::event(QEvent *event) {
    const bool handled = QWidget::event(event);
    // A new language needs new texts; another change of environment needs only a new fit. The
    // height is set here as well because its base follows the text size, even when the warning
    // gets no event.
    if (Environment::isChange(event) || event->type() == QEvent::LanguageChange) {
        if (event->type() == QEvent::LanguageChange)
            refresh();
        else
            fit();
        fitHeight();
    }
    return handled;
}

void NoteBottomBar::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    fit();
}

void NoteBottomBar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), 1), Environment::color(this, ColorName::LineHairline));
}

} // namespace velmora
