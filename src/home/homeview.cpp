#include "home/homeview.h"

#include "history/historyfeed.h"
#include "home/homehistorycard.h"
#include "home/homelaunchpad.h"
#include "home/homenote.h"
#include "home/homenotecard.h"
#include "home/homeonboarding.h"
#include "home/onboardingsignals.h"
#include "notes/notesstore.h"
#include "notes/notesummary.h"
#include "ui/animation.h"
#include "ui/reveal.h"
#include "workspace/appnavigation.h"
#include "workspace/homeshelf.h"
#include "workspace/workspacepage.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>
#include <utility>

namespace velmora {

HomeView::HomeView(Services services, QWidget *parent)
    : ScrollArea(parent), m_services(std::move(services)), m_content(new QWidget), m_blocks(new QVBoxLayout),
      m_banner(new HomeBanner(m_services.banner)),
      m_launchpad(
          new HomeLaunchpad({m_services.notes, m_services.handoff, m_services.navigation, m_services.dictation})),
      m_notesShelf(new HomeShelf), m_notesReveal(new Reveal(m_notesShelf, Animation::gentle())),
      m_historyShelf(new HomeShelf), m_padding(new QWidget), m_afterFirstFrame(new QTimer(this)) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);

    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_banner);
    m_blocks->setContentsMargins(0, 32, 0, 0);
    m_blocks->setSpacing(32);
    // The shelves reach into the margins: their rows scroll from edge to edge.
    for (HomeShelf *shelf : {m_notesShelf, m_historyShelf}) {
        shelf->setRowInset(kSideMargin);
        shelf->hide();
        m_blocks->addWidget(shelf);
    }
    column->addLayout(m_blocks);
    addBlock(m_launchpad);
    if (m_services.onboarding.progress) {
        m_onboarding = new HomeOnboarding(m_services.onboarding);
        addBlock(m_onboarding);
        m_signals = new OnboardingSignals({m_services.onboarding.progress, m_services.onboarding.models,
                                           m_services.onboarding.permissions, m_services.feed, m_services.notes,
                                           m_services.onboarding.tryTools},
                                          this);
    }
    column->addWidget(m_padding);
    column->addStretch(1);
    setWidget(m_content);
    m_content->setAutoFillBackground(false);
    m_content->installEventFilter(this);

    m_afterFirstFrame->setSingleShot(true);
    m_afterFirstFrame->setInterval(0);
    connect(m_afterFirstFrame, &QTimer::timeout, this, [this] {
        m_painted = m_painted || isVisible();
        showWaitingHistory();
    });
    connect(m_notesShelf, &HomeShelf::seeAll, this, [this] {
        if (m_services.navigation)
            m_services.navigation->open(WorkspacePage::notes());
    });
    connect(m_historyShelf, &HomeShelf::seeAll, this, [this] {
        if (m_services.navigation)
            m_services.navigation->open(WorkspacePage::history());
    });
    if (m_services.notes)
        connect(m_services.notes, &NotesStore::notesChanged, this, &HomeView::rebuildNotes);
    if (m_services.feed)
        connect(m_services.feed, &RecentHistorySource::revisionChanged, this, &HomeView::loadRecentHistory);
    retranslate();
    rebuildNotes();
    loadRecentHistory();
}

QList<LibraryNote> HomeView::recentNotes(const QList<LibraryNote> &notes) {
    QList<LibraryNote> recent;
    for (const LibraryNote &note : notes) {
        if (NoteSummary::isBlank(note.text))
            continue;
        recent.append(note);
        if (recent.size() == kShelfItems)
            break;
    }
    return recent;
}

int HomeView::bottomPadding(int visibleHeight, int contentHeight) {
    if (visibleHeight < contentHeight)
        return kBottomPadding;
    return std::min(visibleHeight - contentHeight, kBottomPadding);
}

void HomeView::addBlock(QWidget *block) {
    auto *frame = new QWidget;
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
    layout->addWidget(block);
    m_blocks->insertWidget(m_blockCount++, frame);
}

void HomeView::rebuildNotes() {
    // Behind another page the shelf waits until Home shows again: every key typed into a note on
    // the Notes page changes the notes, and would make each card anew, its note summed up again.
    if (m_notesBuilt && !isVisible()) {
        m_notesStale = true;
        return;
    }
    m_notesStale = false;
    const QList<LibraryNote> all = m_services.notes ? m_services.notes->notes() : QList<LibraryNote>{};
    const QList<LibraryNote> notes = recentNotes(all);
    const QDateTime now = m_services.banner.now ? m_services.banner.now() : QDateTime::currentDateTime();
    const QLocale locale;
    // Each change of the notes (a key typed into one, one saved from the box) makes only the
    // cards of notes that changed: the others keep their widgets, laid out already.
    QHash<QUuid, HomeNoteCard *> shown;
    if (!m_cardsRetranslated && now.date() == m_cardsDay && locale == m_cardsLocale) {
        for (QWidget *card : m_notesShelf->cards()) {
            auto *noteCard = static_cast<HomeNoteCard *>(card);
            shown.insert(noteCard->note().id, noteCard);
        }
    }
    m_cardsDay = now.date();
    m_cardsLocale = locale;
    m_cardsRetranslated = false;
    QList<QWidget *> cards;
    QStringList keys;
    for (const LibraryNote &note : notes) {
        HomeNoteCard *card = shown.value(note.id);
        if (!card || !card->shows(note))
            card = new HomeNoteCard(HomeNote(note, now, locale),
                                    {m_services.notes, m_services.navigation, m_services.handoff},
                                    m_notesShelf->rowContent());
        cards.append(card);
        keys.append(note.id.toString());
    }
    // A new newest note (one saved, another edited, the newest deleted) moves the shelf; an edit
    // of the newest note does not.
    const std::optional<QUuid> first = all.isEmpty() ? std::nullopt : std::optional(all.first().id);
    // A shelf made again as Home shows comes as it is, unmoved.
    const bool moves = m_notesBuilt && first != m_firstNote && !m_showing;
    m_firstNote = first;
    m_notesBuilt = true;
    m_notesShelf->setCards(cards, keys, moves ? std::optional(Animation::gentle()) : std::nullopt);
    m_notesReveal->setShown(!cards.isEmpty(), moves);
}

void HomeView::loadRecentHistory() {
    if (!m_services.feed)
        return;
    // A change of revision drops the answer of the load it overtakes.
    m_load.start(m_services.feed->entries(std::nullopt, std::nullopt, kShelfItems),
                 [this](const QList<HistoryEntry> &entries) {
                     if (isVisible() && !m_painted) {
                         m_recentWaiting = entries;
                         return;
                     }
                     m_recentWaiting.reset();
                     showRecentHistory(entries);
                 });
}

void HomeView::showRecentHistory(const QList<HistoryEntry> &entries) {
    m_recent = entries;
    ++m_recentLoads;
    rebuildHistory();
    emit recentLoaded();
}

void HomeView::showWaitingHistory() {
    if (std::optional<QList<HistoryEntry>> waiting = std::exchange(m_recentWaiting, std::nullopt))
        showRecentHistory(*waiting);
}

void HomeView::rebuildHistory() {
    QList<QWidget *> cards;
    for (const HistoryEntry &entry : std::as_const(m_recent)) {
        cards.append(new HomeHistoryCard(entry, true, std::nullopt,
                                         {m_services.feed, m_services.navigation, m_services.handoff},
                                         m_historyShelf->rowContent()));
    }
    m_historyShelf->setCards(cards);
    m_historyShelf->setVisible(!cards.isEmpty());
}

void HomeView::retranslate() {
    m_notesShelf->setTitle(
        QCoreApplication::translate("Home", "Recent notes", "Home section: the newest notes, scrolling sideways"));
    m_historyShelf->setTitle(QCoreApplication::translate(
        "Home", "Recent history",
        "Home section: the newest History entries (dictations, translations…), scrolling sideways"));
}

int HomeView::bottomPaddingNow() const {
    return m_padding->minimumHeight();
}

void HomeView::updatePadding() {
    const int content = m_content->sizeHint().height() - m_padding->minimumHeight();
    const int padding = bottomPadding(viewport()->height(), content);
    if (padding != m_padding->minimumHeight())
        m_padding->setFixedHeight(padding);
}

bool HomeView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_content && event->type() == QEvent::LanguageChange) {
        retranslate();
        m_cardsRetranslated = true;
    }
    // A shelf loaded or gone, the checklist folded, the text size: the content's height changed.
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        updatePadding();
    // The History shelf's cards are made once the event loop has come round after the first
    // frame: a timer, which runs after what was queued meanwhile.
    if (watched == m_content && event->type() == QEvent::Paint && !m_painted && !m_afterFirstFrame->isActive())
        m_afterFirstFrame->start();
    return QScrollArea::eventFilter(watched, event);
}

void HomeView::showEvent(QShowEvent *event) {
    QScrollArea::showEvent(event);
    if (m_notesStale) {
        m_showing = true;
        rebuildNotes();
        m_showing = false;
    }
    // The checklist's steps are judged only while Home is on screen.
    if (m_signals)
        m_signals->setActive(true);
}

void HomeView::hideEvent(QHideEvent *event) {
    if (m_signals)
        m_signals->setActive(false);
    // Off screen there is no frame for the shelf to wait for. Not at once: the page may be going
    // with its window.
    if (m_recentWaiting)
        m_afterFirstFrame->start();
    QScrollArea::hideEvent(event);
}

void HomeView::resizeEvent(QResizeEvent *event) {
    QScrollArea::resizeEvent(event);
    updatePadding();
}

} // namespace velmora
