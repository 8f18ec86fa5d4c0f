#pragma once

#include "tools/proofread/proofreadsuggestion.h"
#include "ui/workspacepane.h"

#include <QPersistentModelIndex>
#include <QString>
#include <QUuid>

#include <optional>

class QStackedWidget;

namespace velmora {

class Button;
class EmptyStateIcon;
class ProofreadSession;
class SectionedListModel;
class SectionedListView;
class StyledLabel;
class SuggestionDelegate;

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
    // The same line as plain text, for assistive technology.
    static QString plain(const ProofreadSuggestion &suggestion, const QString &text, bool isJapanese);
};

// The right-hand pane of the Proofread page: the open suggestions as a list of cards (Accept and
// Ignore on the selected one), or a message saying what the last check came to. The list's
// selection is the session's.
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
    SectionedListView *list() const { return m_list; }
    SectionedListModel *listModel() const { return m_model; }
    int suggestionCount() const;
    // The suggestion shown at an index of the list (0 … suggestionCount() - 1).
    QUuid suggestionId(int index) const;
    // A suggestion's card in the list's viewport; empty when it is not in the list.
    QRect cardRect(const QUuid &id) const;
    // The row of Accept and Ignore, and the suggestion whose card shows it (none while hidden).
    QWidget *actions() const { return m_actions; }
    std::optional<QUuid> actionsFor() const;

protected:
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    // The list's rows from the session's suggestions, its selection and the buttons' place.
    void updateList();
    void followSelection();
    void placeActions();
    // A footer follows the last card when they take less than the pane's height.
    void fitList();
    void scrollToSelection();

    ProofreadSession &m_session;
    StyledLabel *m_label;
    QStackedWidget *m_stack;
    QWidget *m_messageBox;
    EmptyStateIcon *m_icon;
    StyledLabel *m_title;
    StyledLabel *m_detail;
    QWidget *m_listPage;
    SectionedListModel *m_model;
    SectionedListView *m_list;
    SuggestionDelegate *m_delegate;
    QWidget *m_actions;
    Button *m_accept;
    Button *m_ignore;
    QPersistentModelIndex m_actionsAt;
    StyledLabel *m_footer;
    Message m_message;
    // Set while the pane changes the list: the view's own selection changes are not the user's.
    bool m_following = false;
};

} // namespace velmora
