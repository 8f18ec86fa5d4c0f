#pragma once

#include "home/onboardingservices.h"
#include "home/onboardingstep.h"
#include "ui/textsize.h"
#include "ui/typography.h"

#include <QWidget>

namespace velmora {

class Button;
class StyledLabel;

// One numbered step of the checklist: open (title, detail, "Mark as Done" and the step's
// controls) or done ("Done", or "Marked as done" with "Undo"). The card builds it again when
// what it shows changes.
class OnboardingStepRow : public QWidget {
    Q_OBJECT
public:
    // globeHasAction: the fn key (Right Ctrl) also does something of the desktop's.
    OnboardingStepRow(const OnboardingServices &services, OnboardingStep step, int number, bool globeHasAction,
                      TextSize size, QWidget *parent = nullptr);

    // The number column's width: 16 at the standard size, grown with the body text.
    static int numberWidth(TextSize size);

    bool hasControls() const;
    bool showsGlobeHint() const;

    Button *markButton() const { return m_mark; }
    Button *undoButton() const { return m_undo; }
    // The texts the row shows, in order, for checking what it says.
    QStringList texts() const;

private:
    void buildDone(bool marked);
    void buildOpen();
    QWidget *controls();
    QString detailText() const;
    StyledLabel *label(const QString &text, Typography style, bool secondary);

    OnboardingServices m_services;
    OnboardingStep m_step;
    int m_number;
    bool m_globeHasAction;
    TextSize m_size;
    Button *m_mark = nullptr;
    Button *m_undo = nullptr;
    StyledLabel *m_detail = nullptr;
};

} // namespace velmora
