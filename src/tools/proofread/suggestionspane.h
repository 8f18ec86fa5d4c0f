#pragma once

#include "tools/proofread/proofreadsuggestion.h"
#include "ui/workspacepane.h"

#include <QString>

#include <optional>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace velmora {

class EmptyStateIcon;
class ProofreadSession;
class StyledLabel;

// The change of one suggestion in a short line of its text: the context before, the old wording
// struck through, the new in semibold, the context after. Never crosses into another line.
struct SuggestionChange {
    struct Context {
        QString before;
        QString after;
    };
    static Context context(const ProofreadSuggestion &suggestion, const QString &text, bool isJapanese);
    // White space alone shows as one "␣" per character.
    static QString visible(const QString &text);
    // The line as rich text for a label, in the colours given.
    static QString html(const ProofreadSuggestion &suggestion, const QString &text, bool isJapanese,
                        const QString &primary, const QString &tertiary);
};

// The right-hand pane of the Proofread page: the open suggestions as cards (Accept and Ignore on
// the selected one), or a message saying what the last check came to.
class SuggestionsPane : public WorkspacePane {
    Q_OBJECT
public:
    struct Message {
        QString symbol;
        QString title;
        std::optional<QString> detail;
        bool operator==(const Message &) const = default;
    };

    explicit SuggestionsPane(ProofreadSession &session, QWidget *parent = nullptr);

    // The message of an empty pane for the session as it is.
    static Message message(const ProofreadSession &session);
    static QStringList notes(const ProofreadSession &session);
    using WorkspacePane::notes;

    // What shows now (for tests and screenshots).
    bool showsMessage() const;
    const Message &shownMessage() const { return m_message; }
    int cardCount() const;
    QWidget *card(int index) const;

protected:
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void refresh();
    // Every card built anew (the look changed), or only those whose line or state changed.
    void rebuildCards();
    void updateCards();
    void scrollToSelection();

    ProofreadSession &m_session;
    StyledLabel *m_label;
    QStackedWidget *m_stack;
    QWidget *m_messageBox;
    EmptyStateIcon *m_icon;
    StyledLabel *m_title;
    StyledLabel *m_detail;
    QScrollArea *m_scroll;
    QWidget *m_list;
    QVBoxLayout *m_cards;
    StyledLabel *m_footer;
    Message m_message;
};

} // namespace velmora
