#pragma once

#include "quickswitcher/quickswitcherscope.h"

#include <QList>
#include <QWidget>

class QHBoxLayout;

namespace velmora {

class Button;
class OptionPill;
class QuickSwitcher;
class QuickSwitcherField;

// The top band of the quick switcher panel: the search field with a close button beside it and
// one chip per scope below. It binds the field to the switcher's query and its keys to the
// switcher's commands; the chips and the close button never take the focus, so a click on them
// leaves the caret in the field.
class QuickSwitcherHeader : public QWidget {
    Q_OBJECT
public:
    explicit QuickSwitcherHeader(QuickSwitcher &switcher, QWidget *parent = nullptr);

    QuickSwitcherField *field() const { return m_field; }
    Button *closeButton() const { return m_close; }
    // The chips in scope order.
    const QList<OptionPill *> &chips() const { return m_chips; }

protected:
    bool event(QEvent *event) override;

private:
    void retranslate();
    void applySizes();
    void showQuery();
    void showScope();

    QuickSwitcher &m_switcher;
    QWidget *m_fieldLine;
    QuickSwitcherField *m_field;
    Button *m_close;
    QList<OptionPill *> m_chips;
};

} // namespace velmora
