#pragma once

#include <QAbstractButton>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QMenu;

namespace velmora {

// A language picker shown as its title and a small chevron: a menu of the automatic choice
// (when given a title for it) and the languages its owner offers, the current one checked.
// Languages are named by their codes ("ja", "en"). Picking an item, even the checked one, emits
// selected(); the menu never changes its own selection. Keeps its full width unless its container
// compresses header options (or the pane has less room than it), then the title truncates and
// becomes the tooltip. Drawn at 0.4 opacity while disabled.
class LanguageMenu : public QAbstractButton {
    Q_OBJECT
public:
    struct Choice {
        QString code;
        // The language's name in the interface's language.
        QString title;
    };
    // Asked each time the menu opens, so the names follow the interface's language.
    using Choices = std::function<QList<Choice>()>;

    explicit LanguageMenu(Choices choices, std::optional<QString> detectTitle = std::nullopt,
                          QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const { return text(); }
    void setSelection(std::optional<QString> code);
    const std::optional<QString> &selection() const { return m_selection; }
    void setDetectTitle(std::optional<QString> title);

    // The menu as a click shows it, built anew each time.
    QMenu *createMenu(QWidget *parent = nullptr);
    // The chevron's size at the current text size: 10, 12, 13, 15.
    int chevronPointSize() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user picked an item: a language's code, or none for the automatic choice.
    void selected(std::optional<QString> code);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void showMenu();

    Choices m_choices;
    std::optional<QString> m_selection;
    std::optional<QString> m_detectTitle;
};

} // namespace velmora
