/*
 * Shows the state of two model stores, speech and text, as one control. Clicks go straight to
 * LocalModels, and its changed signal leads back to refresh, which works out the mode again and
 * sets every child from it. No progress is kept here; only the last busy state is remembered, to
 * know when to fade. The services must hold a models object, while the progress, locale and bar
 * may be missing.
 */
#include "home/onboardingdownloadcontrol.h"

#include "home/onboardingprogress.h"
#include "models/localmodels.h"
#include "ui/animation.h"
#include "ui/button.h"
#include "ui/styledlabel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVariantAnimation>

namespace velmora {

namespace {

using Kind = ModelStore::State::Kind;

bool busy(const ModelStore &store) {
    return store.state().kind == Kind::Downloading || store.state().kind == Kind::Verifying;
}

// A model a system package installs is never offered for download.
bool needsDownload(const ModelStore &store) {
    const Kind kind = store.state().kind;
    return store.isDownloadable() && (kind == Kind::Failed || kind == Kind::Unavailable || kind == Kind::Canceled);
}

} // namespace

OnboardingDownloadControl::OnboardingDownloadControl(const OnboardingServices &services, QWidget *parent)
    : QWidget(parent), m_services(services), m_progress(new StyledLabel(Typography::Meta, this)),
      m_cancel(new Button(QString(), QString(), SmallButtonStyle{}, this)),
      m_download(new Button(QString(), QString(), PrimaryButtonStyle{}, this)),
      m_failure(new StyledLabel(Typography::Body, this)), m_busyAnimation(new QVariantAnimation(this)) {
    m_busyAnimation->setStartValue(0.0);
    m_busyAnimation->setEndValue(1.0);
    connect(m_busyAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const qreal opacity = value.toReal();
        // At full opacity the effect is removed, so the control is painted directly again and not
        // through an offscreen image. The next fade makes a new one.
        if (opacity >= 1.0) {
            setGraphicsEffect(nullptr); // deletes it
            return;
        }
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(opacity);
    });
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // The bar comes from a function the services may leave out; m_bar then stays null and refresh
    // skips it.
    if (m_services.progressBar) {
        m_bar = m_services.progressBar(this);
        layout->addWidget(m_bar, 0, Qt::AlignVCenter);
    }
    m_progress->setColor(ColorName::TextSecondary);
    m_progress->setKeepsIdealWidth(true);
    m_failure->setColor(ColorName::TextSecondary);
    m_failure->setWordWrap(true);
    m_download->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_cancel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(m_progress, 0, Qt::AlignVCenter);
    layout->addWidget(m_cancel, 0, Qt::AlignVCenter);
    layout->addWidget(m_download, 0, Qt::AlignVCenter);
    layout->addWidget(m_failure, 1, Qt::AlignVCenter);
    // Takes up the spare width when the failure label, the only item with a stretch, is hidden.
    layout->addStretch(0);

    LocalModels *models = m_services.models;
    connect(m_download, &QAbstractButton::clicked, models, &LocalModels::download);
    connect(m_cancel, &QAbstractButton::clicked, models, &LocalModels::cancel);
    connect(models, &LocalModels::changed, this, &OnboardingDownloadControl::refresh);
    refresh();
}

// Asked for anew at each use, so a changed formatting language counts from the next refresh.
QLocale OnboardingDownloadControl::locale() const {
    return m_services.locale ? m_services.locale() : QLocale();
}

// Busy wins over NeedsDownload: if one store has failed while the other still downloads, the
// control shows progress and Cancel, and offers the button only once neither is busy.
OnboardingDownloadControl::Mode OnboardingDownloadControl::mode() const {
    const LocalModels &models = *m_services.models;
    if (busy(models.speech()) || busy(models.text()))
        return Mode::Busy;
    if (needsDownload(models.speech()) || needsDownload(models.text()))
        return Mode::NeedsDownload;
    return Mode::Idle;
}

QString OnboardingDownloadControl::progressText() const {
    const LocalModels &models = *m_services.models;
    if (models.isVerifying())
        return QCoreApplication::translate("Onboarding", "Checking…");
    return QCoreApplication::translate("Onboarding", "%1 of %2",
                                       "Download progress; placeholders are a percentage and a size")
        .arg(models.percentText(locale()), LocalModels::formatFileSize(models.downloadProgress().second, locale()));
}

QString OnboardingDownloadControl::buttonLabel() const {
    const LocalModels &models = *m_services.models;
    // After a failure the label is just "Retry", without the size; the failure label beside it
    // gives the message.
    if (models.failureMessage())
        return QCoreApplication::translate("Onboarding", "Retry");
    return QCoreApplication::translate("Onboarding", "Download (%1)",
                                       "Get started download button; placeholder is the size")
        .arg(LocalModels::formatFileSize(models.pendingBytes(), locale()));
}

void OnboardingDownloadControl::refresh() {
    const Mode now = mode();
    const LocalModels &models = *m_services.models;
    const bool isBusy = now == Mode::Busy;
    // The first refresh, from the constructor, finds m_busy without a value, so a control that
    // starts out busy appears without a fade. Later only a real turn counts: progress from 10 to
    // 11 percent leaves it busy and starts nothing.
    const bool busyChanged = m_busy && *m_busy != isBusy;
    m_busy = isBusy;
    if (m_bar)
        m_bar->setVisible(isBusy);
    m_progress->setVisible(isBusy);
    m_cancel->setVisible(isBusy);
    m_download->setVisible(now == Mode::NeedsDownload);
    const std::optional<QString> failure = models.failureMessage();
    m_failure->setVisible(now == Mode::NeedsDownload && failure.has_value());
    // Written only while busy; the label is hidden otherwise, and turning busy passes through here
    // before it shows again.
    if (isBusy)
        m_progress->setText(progressText());
    m_cancel->setText(QCoreApplication::translate("Onboarding", "Cancel"));
    m_download->setText(buttonLabel());
    // Without a progress object the machine counts as supported. The button also waits while
    // either store has an operation running, which can be so even when the mode is not Busy.
    m_download->setEnabled((!m_services.progress || m_services.progress->isSupported()) &&
                           !models.speech().hasOperation() && !models.text().hasOperation());
    m_failure->setText(failure.value_or(QString()));
    setVisible(now != Mode::Idle);
    if (busyChanged)
        startReducibleAnimation(m_busyAnimation, Animation::quick(), this);
}

void OnboardingDownloadControl::changeEvent(QEvent *event) {
    // The texts are set from code, so they have to be written again in the new language.
    if (event->type() == QEvent::LanguageChange)
        refresh();
    QWidget::changeEvent(event);
}

} // namespace velmora
