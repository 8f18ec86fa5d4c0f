/*
 * Builds one checklist row, once, from what the progress, models and permissions say at
 * construction. A completed step goes to buildDone and any other to buildOpen, which adds the
 * widget from controls when hasControls asks for one. "Mark as Done" and "Undo" only tell the
 * progress; the row does not switch form itself, so its owner must build a new one. The progress,
 * models and permissions must be set, while the shortcuts, registry, keyboard setting, navigation
 * and language callbacks may be missing.
 */
#include "home/onboardingsteprow.h"

#include "dictation/globekeysetting.h"
#include "dictation/speechshortcuts.h"
#include "home/onboardingdownloadcontrol.h"
#include "home/onboardingpermissionbutton.h"
#include "home/onboardingprogress.h"
#include "models/localmodels.h"
#include "speech/speechpermissions.h"
#include "text/languagename.h"
#include "ui/button.h"
#include "ui/styledlabel.h"
#include "workspace/appnavigation.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace velmora {

namespace {

// Title and reason of one grant, beside its button.
class OnboardingPermissionRow : public QWidget {
public:
    OnboardingPermissionRow(SpeechPermissions &permissions, OnboardingPermission permission, QWidget *parent)
        : QWidget(parent) {
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new StyledLabel(OnboardingPermissionButton::title(permission), Typography::Body, this));
        auto *detail = new StyledLabel(OnboardingPermissionButton::detail(permission), Typography::Body, this);
        detail->setColor(ColorName::TextSecondary);
        detail->setWordWrap(true);
        texts->addWidget(detail);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        // The texts take all the spare width, so the wrapped reason has room and the button keeps
        // its own width.
        row->addLayout(texts, 1);
        row->addWidget(new OnboardingPermissionButton(permissions, permission, this), 0, Qt::AlignVCenter);
    }
};

// Reads the stores anew at each call. The calls made while a row is being built follow one another
// directly, so hasControls and controls judge by the same state.
std::optional<QString> blockedReasonOf(const OnboardingServices &services, OnboardingStep step) {
    return Onboarding::blockedReason(step, OnboardingConditions::of(*services.models, *services.permissions));
}

// None means either that no shortcut is set or that a service is missing; the row treats both
// alike and offers to set a shortcut.
std::optional<QString> dictationKey(const OnboardingServices &services) {
    if (!services.shortcuts || !services.registry)
        return std::nullopt;
    return Onboarding::dictationKeyLabel(*services.shortcuts, *services.registry);
}

} // namespace

OnboardingStepRow::OnboardingStepRow(const OnboardingServices &services, OnboardingStep step, int number,
                                     bool globeHasAction, TextSize size, QWidget *parent)
    : QWidget(parent), m_services(services), m_step(step), m_number(number), m_globeHasAction(globeHasAction),
      m_size(size) {
    const OnboardingProgress &progress = *m_services.progress;
    // Being marked matters only for a completed step: it separates one the user ticked, which gets
    // "Undo", from one found done, which gets plain "Done".
    if (progress.completed().contains(step))
        buildDone(progress.marked().contains(step));
    else
        buildOpen();
}

int OnboardingStepRow::numberWidth(TextSize size) {
    // A body size of 13 gives 16; a size of 16 gives 16 × 16 / 13 = 19.7, rounded to 20.
    return int(std::lround(16.0 * bodyPointSize(size) / 13.0));
}

StyledLabel *OnboardingStepRow::label(const QString &text, Typography style, bool secondary) {
    // The row is the parent and so deletes the label; the layouts only place it.
    auto *label = new StyledLabel(text, style, this);
    if (secondary)
        label->setColor(ColorName::TextSecondary);
    return label;
}

void OnboardingStepRow::buildDone(bool marked) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(8);
    StyledLabel *number = label(QString::number(m_number), Typography::BodyEmphasis, false);
    number->setColor(ColorName::TextTertiary);
    // Open and done rows use the same fixed width, margins and spacing, so the titles line up down
    // the list whatever the number.
    number->setFixedWidth(numberWidth(m_size));
    row->addWidget(number);
    row->addWidget(label(Onboarding::title(m_step), Typography::Body, true), 1);
    row->addSpacing(16);
    if (marked) {
        row->addWidget(label(QCoreApplication::translate("Onboarding", "Marked as done",
                                                         "A Get started step the user marked done without doing it"),
                             Typography::Body, true));
        m_undo = new Button(QCoreApplication::translate("Onboarding", "Undo", "Reopens a step marked done by mistake"),
                            QString(), TextButtonStyle{}, this);
        const OnboardingStep step = m_step;
        OnboardingProgress *progress = m_services.progress;
        // The progress is the connection's context and the lambda holds copies, not the row:
        // reopening the step can lead to this row being replaced, and nothing here reaches back
        // into it.
        connect(m_undo, &QAbstractButton::clicked, progress, [progress, step] { progress->reopen(step); });
        row->addWidget(m_undo);
    } else {
        row->addWidget(label(QCoreApplication::translate("Onboarding", "Done", "A finished Get started step"),
                             Typography::Body, true));
    }
}

QString OnboardingStepRow::detailText() const {
    const QLocale locale = m_services.locale ? m_services.locale() : QLocale();
    // The size is worked out whatever the step, which is why an open row of any kind needs the
    // models.
    QString detail =
        Onboarding::detail(m_step, LocalModels::formatFileSize(Onboarding::downloadSize(*m_services.models), locale),
                           dictationKey(m_services));
    if (m_step != OnboardingStep::Dictate || !m_services.heardLanguages)
        return detail;
    // The engine gives language codes, turned here into names for the interface's locale. An empty
    // list leaves the detail as it is.
    QStringList names;
    for (const QString &code : m_services.heardLanguages())
        names.append(languageDisplayName(code, locale.name()));
    return Onboarding::withHeardLanguages(detail, names, locale);
}

bool OnboardingStepRow::showsGlobeHint() const {
    // A blocked step shows its reason in place of controls, so the hint waits until dictation
    // could actually start.
    return m_step == OnboardingStep::Dictate && !blockedReasonOf(m_services, m_step) && m_services.shortcuts &&
           m_services.shortcuts->toggleUsesGlobe() && m_globeHasAction;
}

bool OnboardingStepRow::hasControls() const {
    // Must agree with controls(), whose last branch builds the "Set Shortcut…" button for whatever
    // reaches it. An open SaveNote step, or a TryTool step that is not blocked, gives false here
    // and gets no controls; letting one through would put that button under the wrong step.
    return blockedReasonOf(m_services, m_step) || m_step == OnboardingStep::Download ||
           m_step == OnboardingStep::Access || showsGlobeHint() ||
           (m_step == OnboardingStep::Dictate && !dictationKey(m_services));
}

void OnboardingStepRow::buildOpen() {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    StyledLabel *number = label(QString::number(m_number), Typography::BodyEmphasis, false);
    number->setColor(ColorName::TextTertiary);
    number->setFixedWidth(numberWidth(m_size));
    head->addWidget(number, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(Onboarding::title(m_step), Typography::BodyEmphasis, false));
    // Kept as a member because the download row rewrites it in place, unlike the other texts,
    // which stay as built.
    m_detail = label(detailText(), Typography::Body, true);
    m_detail->setWordWrap(true);
    texts->addWidget(m_detail);
    // The size still to fetch changes as a download starts and ends: the row stays, and so does
    // its download control, which shows the change itself.
    if (m_step == OnboardingStep::Download)
        connect(m_services.models, &LocalModels::changed, this, [this] { m_detail->setText(detailText()); });
    head->addLayout(texts, 1);
    // The download step cannot be marked by hand, so markButton() is null for it, as it is for a
    // done row.
    if (m_step != OnboardingStep::Download) {
        m_mark =
            new Button(QCoreApplication::translate("Onboarding", "Mark as Done"), QString(), TextButtonStyle{}, this);
        const OnboardingStep step = m_step;
        OnboardingProgress *progress = m_services.progress;
        // As with "Undo", only the step and the progress are captured, since the click can bring
        // this row's end.
        connect(m_mark, &QAbstractButton::clicked, progress, [progress, step] { progress->markDone(step); });
        head->addWidget(m_mark, 0, Qt::AlignTop);
    }
    column->addLayout(head);
    if (hasControls()) {
        auto *inset = new QHBoxLayout;
        // The number's width plus the 8 of the head's spacing puts the controls under the title:
        // 16 + 8 = 24 at the standard size.
        inset->setContentsMargins(numberWidth(m_size) + 8, 0, 0, 0);
        inset->addWidget(controls(), 1);
        column->addLayout(inset);
    }
}

// Call only when hasControls() is true. The order of the checks matters: a reason for being
// blocked replaces the step's own controls, and the keyboard hint comes before the shortcut
// button, which is left for a dictation step without a key.
QWidget *OnboardingStepRow::controls() {
    if (const std::optional<QString> reason = blockedReasonOf(m_services, m_step)) {
        StyledLabel *text = label(*reason, Typography::Body, true);
        text->setWordWrap(true);
        return text;
    }
    if (m_step == OnboardingStep::Access) {
        auto *box = new QWidget(this);
        auto *stack = new QVBoxLayout(box);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(12);
        // The order of this list is the order on screen.
        for (OnboardingPermission permission : {OnboardingPermission::Microphone, OnboardingPermission::Accessibility})
            stack->addWidget(new OnboardingPermissionRow(*m_services.permissions, permission, box));
        return box;
    }
    if (m_step == OnboardingStep::Download)
        return new OnboardingDownloadControl(m_services, this);
    if (showsGlobeHint()) {
        auto *box = new QWidget(this);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        StyledLabel *hint = label(
            QCoreApplication::translate("Onboarding",
                                        "Right Ctrl also runs a desktop action, such as switching the input source. "
                                        "In the keyboard settings, give Right Ctrl no action of its own.",
                                        "Get started dictation step when the desktop also acts on the dictation key"),
            Typography::Body, true);
        hint->setWordWrap(true);
        row->addWidget(hint, 1);
        auto *open = new Button(QCoreApplication::translate("Onboarding", "Open Keyboard Settings"), QString(),
                                SmallButtonStyle{}, box);
        // The pointer is copied and checked at the click, so the lambda does not need the row.
        // With the box as context, the connection ends when the box is deleted.
        const GlobeKeySetting *globe = m_services.globeKey;
        connect(open, &QAbstractButton::clicked, box, [globe] {
            if (globe)
                globe->openKeyboardSettings();
        });
        row->addWidget(open, 0, Qt::AlignTop);
        return box;
    }
    // What is left is an unblocked dictation step with no key to show.
    auto *box = new QWidget(this);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto *set =
        new Button(QCoreApplication::translate("Onboarding", "Set Shortcut…"), QString(), SmallButtonStyle{}, box);
    AppNavigation *navigation = m_services.navigation;
    // Navigation is optional, so it is checked at the click.
    connect(set, &QAbstractButton::clicked, box, [navigation] {
        if (navigation)
            navigation->openSettings(SettingsCategory::Shortcuts);
    });
    row->addWidget(set);
    row->addStretch(1);
    return box;
}

QStringList OnboardingStepRow::texts() const {
    QStringList texts;
    // The children come in the order they were created, a parent before its own children. The
    // build functions create them in reading order, and a change there changes this list too.
    for (const QWidget *child : findChildren<QWidget *>()) {
        // Asks whether the child would show if the row did, so the list is right even before the
        // row itself is on screen.
        if (!child->isVisibleTo(this))
            continue;
        if (const auto *styled = qobject_cast<const StyledLabel *>(child))
            texts.append(styled->text());
        else if (const auto *button = qobject_cast<const Button *>(child))
            texts.append(button->text());
    }
    return texts;
}

} // namespace velmora
