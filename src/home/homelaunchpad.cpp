#include "home/homelaunchpad.h"

#include "dictation/dictationcoordinator.h"
#include "home/launchpadeditor.h"
#include "home/notetitle.h"
#include "notes/notesstore.h"
#include "notes/notesummary.h"
#include "ui/button.h"
#include "ui/environment.h"
#include "ui/styledlabel.h"
#include "workspace/appnavigation.h"
#include "workspace/savefailure.h"
#include "workspace/toolhandoff.h"
#include "workspace/workspacepage.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>

namespace velmora {

namespace {

constexpr int kRadius = 12;

// The box's rounded frame, with a hairline under the action row.
class LaunchpadBox : public QWidget {
public:
    LaunchpadBox(QWidget *row, QWidget *parent) : QWidget(parent), m_row(row) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
        painter.fillPath(shape, Environment::color(this, ColorName::SurfaceContent));
        painter.setPen(QPen(Environment::color(this, ColorName::LineHairline), 1));
        const double y = m_row->geometry().bottom() + 0.5;
        painter.drawLine(QPointF(1, y), QPointF(width() - 1, y));
        painter.setPen(QPen(Environment::color(this, ColorName::LineStrong), 1));
        painter.drawPath(shape);
    }

private:
    QWidget *m_row;
};

} // namespace

HomeLaunchpad::HomeLaunchpad(Services services, QWidget *parent)
    : QWidget(parent), m_services(services), m_title(new StyledLabel(Typography::CardTitle)), m_row(new QWidget),
      m_dictate(new Button(QString(), QStringLiteral("mic"), PaneButtonStyle{})),
      m_save(new Button(QString(), QString(), PrimaryButtonStyle{false, QStringLiteral("Ctrl+↩")})),
      m_editor(new LaunchpadEditor(services.notes)), m_notice(new StyledLabel(Typography::Caption)) {
    m_title->setHeading(true);
    m_box = new LaunchpadBox(m_row, this);

    // Dictated text is pasted into the focused box, so the button must not take the focus.
    m_dictate->setFocusPolicy(Qt::NoFocus);
    connect(m_dictate, &QAbstractButton::clicked, this, [this] {
        m_editor->setFocus(Qt::OtherFocusReason);
        if (m_services.dictation)
            m_services.dictation->toggle();
    });
    for (size_t i = 0; i < kTools.size(); ++i) {
        const WorkspaceTool tool = kTools[i];
        m_tools[i] = new Button(QString(), toolSymbol(tool), SecondaryButtonStyle{});
        connect(m_tools[i], &QAbstractButton::clicked, this, [this, tool] { send(tool); });
    }
    m_save->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    connect(m_save, &QAbstractButton::clicked, this, &HomeLaunchpad::saveNote);
    // The button's key: it works wherever the focus is while Home shows (a hidden box's
    // shortcut does not fire, so the tool pages keep their own Ctrl+Return).
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &HomeLaunchpad::saveNote);
    }

    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(8, 0, 4, 0);
    row->setSpacing(8);
    row->addWidget(m_dictate);
    row->addStretch(1);
    row->addSpacing(8);
    for (Button *button : m_tools)
        row->addWidget(button);
    row->addWidget(m_save);

    auto *box = new QVBoxLayout(m_box);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(m_row);
    box->addWidget(m_editor);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_title);
    layout->addWidget(m_box);
    m_notice->setObjectName(QStringLiteral("launchpadNotice"));
    m_notice->setWordWrap(true);
    m_notice->setColor(ColorName::Attention);
    m_notice->hide();
    layout->addWidget(m_notice);

    if (m_services.dictation) {
        connect(m_services.dictation, &DictationCoordinator::stateChanged, this, &HomeLaunchpad::updateStatus);
        connect(m_services.dictation, &DictationCoordinator::hearingChanged, this, &HomeLaunchpad::updateStatus);
        connect(m_services.dictation, &DictationCoordinator::failureChanged, this, &HomeLaunchpad::updateNotice);
    }
    if (m_services.notes) {
        connect(m_services.notes, &NotesStore::quickNoteChanged, this, &HomeLaunchpad::updateStatus);
        connect(m_services.notes, &NotesStore::stateChanged, this, &HomeLaunchpad::updateNotice);
        connect(m_services.notes, &NotesStore::quickNoteSaved, this, &HomeLaunchpad::saveEnded);
        connect(m_services.notes, &NotesStore::libraryWritten, this, &HomeLaunchpad::writtenAgain);
        // Blank text has nothing to lose: the warning follows the text too.
        connect(m_services.notes, &NotesStore::quickNoteUnsavedChanged, this, &HomeLaunchpad::updateNotice);
        connect(m_services.notes, &NotesStore::quickNoteChanged, this, &HomeLaunchpad::updateNotice);
    }
    retranslate();
}

Button *HomeLaunchpad::toolButton(WorkspaceTool tool) const {
    for (size_t i = 0; i < kTools.size(); ++i) {
        if (kTools[i] == tool)
            return m_tools[i];
    }
    return nullptr;
}

QString HomeLaunchpad::statusText() const {
    if (m_services.dictation && m_services.dictation->state() == DictationCoordinator::State::Recording)
        return QCoreApplication::translate("Home", "Listening…", "Launchpad box while Dictation records");
    if (m_saved)
        return QCoreApplication::translate("Home", "Saved to Notes.", "Launchpad box after saving");
    return {};
}

QString HomeLaunchpad::noticeText() const {
    QStringList parts;
    // A dictation refused before recording says why where it was asked for.
    if (m_services.dictation && m_services.dictation->failure() == DictationCoordinator::Failure::Language)
        parts.append(DictationCoordinator::languageText());
    const NotesStore *notes = m_services.notes;
    if (!notes)
        return parts.join(QLatin1Char(' '));
    if (m_saveFailed) {
        // A cause that may go says what to do before saving again; one that stays (the store no
        // longer ready) is said by the store's own text below.
        const std::optional<SaveFailure> failure = notes->saveFailure();
        if (failure && failure->mayRecover())
            parts.append(failure->quickNoteNote());
        else
            parts.append(QCoreApplication::translate("Home", "Couldn't save the note. Your text stays in the box.",
                                                     "Under the launchpad box after Save Note failed"));
    } else if (notes->quickNoteSaveFailed()) {
        // The box's own text isn't kept either: said as under any text that couldn't be saved.
        const std::optional<SaveFailure> failure = notes->quickNoteFailure();
        parts.append(failure ? failure->textNote()
                             : QCoreApplication::translate("Home",
                                                           "Couldn't save the text in the box. Keep Velmora open so "
                                                           "it isn't lost.",
                                                           "Under the launchpad box while its text can't be saved"));
    }
    const NotesStore::State &state = notes->state();
    if (!state.isReady() && !state.isLoading())
        parts.append(notes->noticeText());
    else if (m_saveFailed && state.isLoading())
        parts.append(
            QCoreApplication::translate("Home", "Notes are still opening. Try again in a moment.",
                                        "Under the launchpad box when Save Note came before the notes loaded"));
    return parts.join(QLatin1Char(' '));
}

void HomeLaunchpad::updateNotice() {
    const QString text = noticeText();
    m_notice->setText(text);
    m_notice->setVisible(!text.isEmpty());
}

void HomeLaunchpad::updateStatus() {
    m_editor->setStatus(statusText());
    const bool recording =
        m_services.dictation && m_services.dictation->state() == DictationCoordinator::State::Recording;
    const QString title =
        recording ? QCoreApplication::translate("Home", "Stop Dictation", "Launchpad mic button while recording")
                  : QCoreApplication::translate("Home", "Dictate", "Launchpad mic button: speak into the box");
    m_dictate->setText(title);
    m_dictate->setSymbol(recording ? QStringLiteral("stop.circle") : QStringLiteral("mic"));
    // The button says before any press that dictation won't hear the spoken language.
    const bool heard = !m_services.dictation || m_services.dictation->hearsSpokenLanguage();
    m_dictate->setToolTip(recording || heard ? title : DictationCoordinator::languageText());
}

void HomeLaunchpad::saveNote() {
    NotesStore *notes = m_services.notes;
    if (!notes || NoteSummary::isBlank(notes->quickNote())) {
        m_editor->setFocus(Qt::OtherFocusReason);
        return;
    }
    // One save at a time: a second press while the first is on its way would make the note twice.
    if (notes->isSavingQuickNote())
        return;
    // A store that is not ready makes nothing: the text stays, and the box says why. Otherwise
    // the box lets its text go once the note is on disk.
    if (!notes->saveQuickNote(NoteTitle::noteText(notes->quickNote())))
        saveEnded(false);
}

void HomeLaunchpad::saveEnded(bool saved) {
    m_saveFailed = !saved;
    updateNotice();
    if (!saved)
        return;
    m_saved = true;
    updateStatus();
    // A second save within the time does not extend it: the first timer ends the status.
    QTimer::singleShot(kSavedMilliseconds, this, [this] {
        m_saved = false;
        updateStatus();
    });
}

void HomeLaunchpad::writtenAgain() {
    // A full disk or files that refused writes: the sentence saying so goes once the Library is
    // written again, not at the next press. A store that takes nothing more has no writes to end it.
    if (!m_saveFailed || !m_services.notes->state().isReady())
        return;
    m_saveFailed = false;
    updateNotice();
}

void HomeLaunchpad::send(WorkspaceTool tool) {
    NotesStore *notes = m_services.notes;
    const QString text = notes ? notes->quickNote() : QString();
    if (NoteSummary::isBlank(text)) {
        if (m_services.navigation)
            m_services.navigation->open(WorkspacePage::tool(tool), false);
        return;
    }
    if (!m_services.handoff)
        return;
    // The box lets its text go only once the tool's own draft holds it: until then a crash
    // leaves it in the quick note's draft, and a failed write leaves it in the box. Text typed
    // into the box meanwhile stays.
    QPointer<NotesStore> store(notes);
    m_services.handoff->send(text, tool, [store, text] {
        if (store && store->quickNote() == text)
            store->setQuickNote(QString());
    });
}

void HomeLaunchpad::retranslate() {
    m_title->setText(QCoreApplication::translate("Home", "Quick start", "Home section title above the launchpad box"));
    m_save->setText(QCoreApplication::translate("Home", "Save Note", "Button: saves the launchpad's text as a note"));
    for (size_t i = 0; i < kTools.size(); ++i) {
        m_tools[i]->setText(toolName(kTools[i]));
        m_tools[i]->setToolTip(toolSummary(kTools[i]));
    }
    updateStatus();
    updateNotice();
    chooseRow();
}

void HomeLaunchpad::applyCandidate(int candidate) {
    m_candidate = candidate;
    m_dictate->setButtonStyle(PaneButtonStyle{candidate >= 4});
    for (Button *button : m_tools)
        button->setButtonStyle(SecondaryButtonStyle{candidate >= 2});
    Environment::setShowsKeyHints(m_save, candidate <= 2);
}

void HomeLaunchpad::chooseRow() {
    const int available = m_box->width() > 0 ? m_box->width() : width();
    m_row->setFixedHeight(int(scaled(Environment::textSize(this), 36, 4)));
    for (int candidate = 1; candidate <= 4; ++candidate) {
        applyCandidate(candidate);
        int needed = 8 + 4 + 16 + 8 * 5 + m_dictate->sizeHint().width() + m_save->sizeHint().width();
        for (Button *button : m_tools)
            needed += button->sizeHint().width();
        if (needed <= available)
            return;
    }
}

bool HomeLaunchpad::event(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (Environment::isChange(event) && event->type() != QEvent::Polish)
        chooseRow();
    return QWidget::event(event);
}

void HomeLaunchpad::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    chooseRow();
}

} // namespace velmora
