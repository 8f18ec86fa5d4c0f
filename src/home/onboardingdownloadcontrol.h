#pragma once

#include "home/onboardingservices.h"

#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace velmora {

class Button;
class StyledLabel;

// The download step's control: the bar, the progress and Cancel while a store downloads or
// verifies; the download button (Retry after a failure, with the failure) while a store still
// needs its files; nothing once both are checked or ready.
class OnboardingDownloadControl : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Busy, Idle, NeedsDownload };

    explicit OnboardingDownloadControl(const OnboardingServices &services, QWidget *parent = nullptr);

    Mode mode() const;
    QString progressText() const;
    QString buttonLabel() const;

    Button *downloadButton() const { return m_download; }
    Button *cancelButton() const { return m_cancel; }
    StyledLabel *progressLabel() const { return m_progress; }
    StyledLabel *failureLabel() const { return m_failure; }
    // Fades the control in as it turns busy or stops being busy (ease-out 0.12 s; at once with
    // Reduce Motion).
    QVariantAnimation *busyAnimation() const { return m_busyAnimation; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    QLocale locale() const;

    OnboardingServices m_services;
    QWidget *m_bar = nullptr;
    StyledLabel *m_progress;
    Button *m_cancel;
    Button *m_download;
    StyledLabel *m_failure;
    QVariantAnimation *m_busyAnimation;
    std::optional<bool> m_busy;
};

} // namespace velmora
