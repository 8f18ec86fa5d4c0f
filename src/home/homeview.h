#pragma once

#include "core/newestload.h"
#include "home/homebanner.h"
#include "home/onboardingservices.h"
#include "library/history.h"
#include "library/records.h"
#include "ui/scrollarea.h"

#include <QDate>
#include <QLocale>
#include <QPointer>

#include <optional>

class QTimer;
class QVBoxLayout;

namespace velmora {

class AppNavigation;
class DictationCoordinator;
class HomeLaunchpad;
class HomeOnboarding;
class OnboardingSignals;
class HistoryFeed;
class Reveal;
class HomeShelf;
class NotesStore;
class ToolHandoff;

// The page the main window opens on: the banner, then the blocks (the quick-start box and the
// checklist) and the shelves of the newest notes and History runs, in one column that scrolls.
// A shelf with nothing to show is left out, title and all.
class HomeView : public ScrollArea {
    Q_OBJECT
public:
    struct Services {
        HomeBanner::Services banner;
        NotesStore *notes = nullptr;
        HistoryFeed *feed = nullptr;
        AppNavigation *navigation = nullptr;
        ToolHandoff *handoff = nullptr;
        DictationCoordinator *dictation = nullptr;
        // Without a progress there is no checklist.
        OnboardingServices onboarding;
    };

    static constexpr int kShelfItems = 12;
    static constexpr int kSideMargin = 40;
    static constexpr int kBottomPadding = 40;

    explicit HomeView(Services services, QWidget *parent = nullptr);

    // The newest non-blank notes, at most 12, in the store's order.
    static QList<LibraryNote> recentNotes(const QList<LibraryNote> &notes);
    // Space below the last block: 40, or what is left of the window when the page fits, so a
    // page that fits never scrolls because of its padding.
    static int bottomPadding(int visibleHeight, int contentHeight);

    HomeBanner *banner() const { return m_banner; }
    HomeLaunchpad *launchpad() const { return m_launchpad; }
    // None without the onboarding services.
    HomeOnboarding *onboarding() const { return m_onboarding; }
    OnboardingSignals *onboardingSignals() const { return m_signals; }
    HomeShelf *notesShelf() const { return m_notesShelf; }
    // How the notes shelf comes and goes when the newest note changes.
    Reveal *notesReveal() const { return m_notesReveal; }
    // The space below the last block now.
    int bottomPaddingNow() const;
    HomeShelf *historyShelf() const { return m_historyShelf; }
    const QList<HistoryEntry> &recent() const { return m_recent; }
    // How many loads of the History shelf have come back.
    int recentLoads() const { return m_recentLoads; }
    // Adds a block above the shelves, inside the page's margins.
    void addBlock(QWidget *block);

signals:
    // The History shelf has its entries of the feed's current revision.
    void recentLoaded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rebuildNotes();
    void loadRecentHistory();
    void showRecentHistory(const QList<HistoryEntry> &entries);
    void showWaitingHistory();
    void rebuildHistory();
    void retranslate();
    void updatePadding();

    Services m_services;
    QWidget *m_content;
    QVBoxLayout *m_blocks;
    int m_blockCount = 0;
    HomeBanner *m_banner;
    HomeLaunchpad *m_launchpad;
    HomeOnboarding *m_onboarding = nullptr;
    OnboardingSignals *m_signals = nullptr;
    HomeShelf *m_notesShelf;
    Reveal *m_notesReveal;
    // The newest note of the store as the shelf last showed it; the shelf moves when it changes.
    std::optional<QUuid> m_firstNote;
    bool m_notesBuilt = false;
    // The notes changed while Home was hidden; the shelf is made again when it shows.
    bool m_notesStale = false;
    // What the cards' dates and texts were written for: the day they are relative to and the
    // formatting language; a change of either, or of the interface language, makes every card
    // anew at the next change of the notes, where otherwise a card whose note is the same stays.
    QDate m_cardsDay;
    QLocale m_cardsLocale;
    bool m_cardsRetranslated = false;
    bool m_showing = false;
    HomeShelf *m_historyShelf;
    QWidget *m_padding;
    QList<HistoryEntry> m_recent;
    int m_recentLoads = 0;
    // The page's first frame is out: until then a History load that comes back while the page
    // is on screen waits here, so that frame never waits for the shelf's cards.
    bool m_painted = false;
    std::optional<QList<HistoryEntry>> m_recentWaiting;
    QTimer *m_afterFirstFrame;
    NewestLoad m_load{this};
};

} // namespace velmora
