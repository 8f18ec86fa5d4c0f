/*
 * Keeps the first-run checklist on Home in step with the progress, models, permissions and
 * shortcuts it is given. Their signals lead to refresh(), which sets the header texts at once and
 * compares signature() with m_built, the string of the last build; a difference queues one
 * rebuild() on the event loop. rebuild() replaces the whole body and, when the completed steps
 * changed on screen, starts m_change, whose ticks reach showChange() to move the card's height and
 * fade the new content in. The progress service is required, while the others are tested for null
 * before use here.
 */
#include "home/homeonboarding.h"

#include "dictation/globekeysetting.h"
#include "dictation/speechshortcuts.h"
#include "home/onboardingprogress.h"
#include "home/onboardingsteprow.h"
#include "models/localmodels.h"
#include "speech/speechpermissions.h"
#include "ui/animation.h"
#include "ui/environment.h"
#include "ui/styledlabel.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace velmora {

namespace {

// The card's rounded frame.
class ChecklistCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // A 1 px pen is centred on its path, so half a pixel of inset puts the line on whole
        // pixels inside the widget; without it the outer half would be clipped.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter.fillPath(shape, Environment::color(this, ColorName::SurfaceContent));
        painter.setPen(QPen(Environment::color(this, ColorName::LineStrong), 1));
        painter.drawPath(shape);
    }
};

// The hairline between two steps.
class Hairline : public QWidget {
public:
    explicit Hairline(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), Environment::color(this, ColorName::LineHairline));
    }
};

} // namespace

// The header and card are made once; only what lies in m_body is replaced later. The initialisers
// follow the members' declaration order, which matters: m_content needs m_card, and m_body needs
// m_content.
HomeOnboarding::HomeOnboarding(OnboardingServices services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_heading(new StyledLabel(Typography::CardTitle, this)),
      m_count(new StyledLabel(Typography::Meta, this)), m_card(new ChecklistCard(this)), m_content(new QWidget(m_card)),
      m_body(new QVBoxLayout(m_content)), m_change(new QVariantAnimation(this)) {
    m_heading->setHeading(true);
    // Short texts that must never be cut, whatever the language.
    m_heading->setKeepsIdealWidth(true);
    m_count->setKeepsIdealWidth(true);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    auto *frame = new QVBoxLayout(m_card);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(m_content);
    m_change->setStartValue(0.0);
    m_change->setEndValue(1.0);
    connect(m_change, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { showChange(value.toReal()); });
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(m_heading, 1);
    head->addWidget(m_count);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addLayout(head);
    column->addWidget(m_card);

    OnboardingProgress *progress = m_services.progress;
    connect(progress, &OnboardingProgress::completedChanged, this, &HomeOnboarding::refresh);
    connect(progress, &OnboardingProgress::markedChanged, this, &HomeOnboarding::refresh);
    connect(progress, &OnboardingProgress::visibleChanged, this, &HomeOnboarding::refresh);
    if (m_services.models)
        connect(m_services.models, &LocalModels::changed, this, &HomeOnboarding::refresh);
    if (m_services.permissions) {
        connect(m_services.permissions, &SpeechPermissions::microphoneChanged, this, &HomeOnboarding::refresh);
        connect(m_services.permissions, &SpeechPermissions::accessibilityChanged, this, &HomeOnboarding::refresh);
    }
    if (m_services.shortcuts) {
        connect(m_services.shortcuts, &SpeechShortcuts::toggleUsesGlobeChanged, this, &HomeOnboarding::refresh);
        connect(m_services.shortcuts, &SpeechShortcuts::toggleChordChanged, this, &HomeOnboarding::refresh);
    }
    // The user may change what the key does in the desktop's settings and come back.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // The answer is part of signature(), so a changed one makes the rows anew and the same one
        // leaves them.
        if (state == Qt::ApplicationActive && m_services.globeKey) {
            m_globeHasAction = m_services.globeKey->globeKeyHasAction();
            refresh();
        }
    });
    if (m_services.globeKey)
        m_globeHasAction = m_services.globeKey->globeKeyHasAction();
    // This already queues a rebuild for a visible checklist, but the direct one below fills the
    // card without waiting for the event loop. The queued call then finds signature() equal to
    // m_built and does nothing, unless something changed in between.
    refresh();
    if (progress->isVisible())
        rebuild();
}

QString HomeOnboarding::memoryNote(quint64 memoryBytes) {
    // No-break spaces: a size never ends one line and puts its unit on the next.
    return QCoreApplication::translate(
               "Onboarding", "Velmora needs a computer with at least 16\u00a0GB of memory. This one has %1\u00a0GB.",
               "Get started on a computer with too little memory; placeholder is its memory in GB")
        .arg(ModelMemory::roundedGigabytes(memoryBytes));
}

QString HomeOnboarding::signature() const {
    const OnboardingProgress &progress = *m_services.progress;
    QStringList parts;
    for (OnboardingStep step : progress.completed())
        parts.append(Onboarding::rawValue(step));
    // The bar parts completed from marked steps. With A completed and B marked the string starts
    // "A,|,B", with both completed "A,B,|"; without the bar the two could not be told apart.
    parts.append(QStringLiteral("|"));
    for (OnboardingStep step : progress.marked())
        parts.append(Onboarding::rawValue(step));
    if (m_services.models && m_services.permissions) {
        const OnboardingConditions conditions = OnboardingConditions::of(*m_services.models, *m_services.permissions);
        // Not the size still to fetch: the download row shows that itself, so that a download
        // starting or ending keeps the row and its control.
        parts << QString::number(conditions.speechReady) << QString::number(conditions.textReady)
              << QString::number(conditions.accessGranted);
    }
    if (m_services.shortcuts && m_services.registry) {
        parts << Onboarding::dictationKeyLabel(*m_services.shortcuts, *m_services.registry).value_or(QString());
        parts << QString::number(m_services.shortcuts->toggleUsesGlobe());
    }
    // Both are handed to the rows as they are built, so a new value of either has to count as a
    // difference.
    parts << QString::number(m_globeHasAction) << QString::number(int(Environment::textSize(this)));
    return parts.join(u',');
}

void HomeOnboarding::refresh() {
    const OnboardingProgress &progress = *m_services.progress;
    // Never shown from here: a card not yet placed on its page would open as a window of its
    // own, and be measured at that window's text size.
    if (!progress.isVisible()) {
        hide();
        return;
    }
    const int done = int(progress.completed().size());
    m_heading->setText(
        QCoreApplication::translate("Onboarding", "Get started", "Home section heading: first-run checklist"));
    m_count->setText(QCoreApplication::translate("Onboarding", "%1 of %2 done", "Get started progress")
                         .arg(done)
                         .arg(kOnboardingSteps.size()));
    m_count->setVisible(progress.isSupported() && done < int(kOnboardingSteps.size()));
    if (signature() != m_built)
        queueRebuild();
}

void HomeOnboarding::queueRebuild() {
    // Later, never inside the handler of a row's own button or of a change every widget hears.
    if (m_rebuildQueued)
        return;
    // Several signals in one pass of the event loop thus end in a single rebuild.
    m_rebuildQueued = true;
    // buildBody() deletes the rows outright, so a row's button must not be in the middle of its
    // click then. With this widget as context, Qt drops the pending call if the widget goes first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before building, so that a change arising from the build itself can queue
            // the next one.
            m_rebuildQueued = false;
            if (m_services.progress->isVisible() && signature() != m_built)
                rebuild();
        },
        Qt::QueuedConnection);
}

// Asks the layout and not the card, whose own height is pinned while a change runs. Wrapped text
// makes the height depend on the width, hence the first branch.
int HomeOnboarding::naturalCardHeight() const {
    QLayout *frame = m_card->layout();
    return frame->hasHeightForWidth() ? frame->totalHeightForWidth(m_card->width()) : frame->totalSizeHint().height();
}

void HomeOnboarding::showChange(qreal progress) {
    if (progress >= 1.0) {
        // At rest the card lays out and draws as it would without the change.
        m_card->setMinimumHeight(0);
        m_card->setMaximumHeight(QWIDGETSIZE_MAX);
        m_content->setGraphicsEffect(nullptr); // deletes it
        return;
    }
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_content->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(m_content);
        m_content->setGraphicsEffect(effect);
    }
    effect->setOpacity(progress);
    // The target is measured at every tick, so the move ends right even if the content's height
    // shifts on the way. From 300 to 200 at a progress of 0.25 the card is 300 - 100 * 0.25 = 275
    // high.
    const int to = naturalCardHeight();
    m_card->setFixedHeight(int(std::lround(m_changeFrom + (to - m_changeFrom) * progress)));
}

// The first build never moves, as m_builtCompleted is still empty then. The comparison has to come
// before the new set is stored, and the old height has to be read before buildBody() empties the
// card.
void HomeOnboarding::rebuild() {
    const OnboardingStepSet &completed = m_services.progress->completed();
    // Only a change of what is done moves the card; a language or text size change does not.
    const bool changed = m_builtCompleted && *m_builtCompleted != completed && isVisible();
    m_builtCompleted = completed;
    // While a change still runs this is the height reached so far, so a further completed step
    // moves on from there.
    m_changeFrom = m_card->height();
    m_built = signature();
    buildBody();
    if (changed) {
        // The new rows start hidden at the old height, not shown in full for a frame first.
        showChange(0);
        startReducibleAnimation(m_change, Animation::standard(), this);
    }
}

void HomeOnboarding::buildBody() {
    // takeAt() hands over the item but does not delete its widget, so both are deleted here, the
    // widget first, as it is reached through the item.
    while (QLayoutItem *item = m_body->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_rows.clear();
    m_message = nullptr;
    const OnboardingProgress &progress = *m_services.progress;
    const auto addMessage = [this](const QString &text) {
        auto *box = new QWidget(m_content);
        auto *inset = new QVBoxLayout(box);
        inset->setContentsMargins(16, 16, 16, 16);
        m_message = new StyledLabel(text, Typography::Body, box);
        m_message->setWordWrap(true);
        inset->addWidget(m_message);
        m_body->addWidget(box);
    };
    if (!progress.isSupported()) {
        addMessage(memoryNote(m_services.models ? m_services.models->physicalMemoryBytes() : 0));
        m_message->setColor(ColorName::TextSecondary);
        return;
    }
    if (progress.completed().size() == kOnboardingSteps.size()) {
        addMessage(QCoreApplication::translate("Onboarding", "You're all set.", "Every Get started step is done"));
        return;
    }
    const TextSize size = Environment::textSize(this);
    for (size_t i = 0; i < kOnboardingSteps.size(); ++i) {
        if (i > 0)
            m_body->addWidget(new Hairline(m_content));
        auto *row =
            new OnboardingStepRow(m_services, kOnboardingSteps[i], int(i) + 1, m_globeHasAction, size, m_content);
        m_rows.append(row);
        m_body->addWidget(row);
    }
}

void HomeOnboarding::showEvent(QShowEvent *event) {
    OnboardingProgress &progress = *m_services.progress;
    // A checklist finished while Home was on screen says so until Home next comes.
    if (progress.isVisible() && progress.completed().size() == kOnboardingSteps.size()) {
        // Only the progress is told here; refresh(), connected to visibleChanged, does the hiding.
        progress.setVisible(false);
        return;
    }
    if (m_services.globeKey) {
        m_globeHasAction = m_services.globeKey->globeKeyHasAction();
        refresh();
    }
    QWidget::showEvent(event);
}

bool HomeOnboarding::event(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        // The language is not part of signature(); clearing m_built forces the mismatch that makes
        // the rows again in the new one.
        m_built.clear();
        refresh();
    } else if (Environment::isChange(event) && m_services.progress) {
        refresh();
    }
    return QWidget::event(event);
}

} // namespace velmora
