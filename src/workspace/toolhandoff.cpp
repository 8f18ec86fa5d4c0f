/*
 * Sends a text onward from where it was made: to another tool's session, a new note, a file, the
 * clipboard or a mail program. Tool hand-offs run as a coroutine that outlasts send() and reports
 * through delivered(). Saving and sharing go through HandoffPrompts, with callbacks that hold this
 * object by a guarded pointer because the answer may come after it is gone. The static helpers at
 * the end shape the text into a mail link or a file name within its limits.
 */
#include "workspace/toolhandoff.h"

#include "core/atomicfile.h"
#include "core/error.h"
#include "core/log.h"
#include "platform/clipboard.h"
#include "platform/urlopener.h"
#include "workspace/appnavigation.h"
#include "workspace/handoffprompts.h"
#include "workspace/texthandofftarget.h"
#include "workspace/textmodelreadiness.h"
#include "workspace/workspacenotes.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QTextBoundaryFinder>
#include <QUrl>

#include <cerrno>

namespace velmora {

namespace {

// Only causes the user can act on get their own wording; any other error shows the message that
// came with the failure.
QString failureDetail(int error, const QString &fallback) {
    switch (error) {
    case EACCES:
    case EPERM:
        return QCoreApplication::translate("SendTo", "You don't have permission to save files in this folder.",
                                           "Detail of a failed Save as File: no write access to the folder");
    case ENOSPC:
    case EDQUOT:
        return QCoreApplication::translate("SendTo", "There isn't enough space on the disk.",
                                           "Detail of a failed Save as File: the disk is full");
    case EROFS:
        return QCoreApplication::translate("SendTo", "The disk is read-only.",
                                           "Detail of a failed Save as File: the disk cannot be written");
    default: return fallback;
    }
}

} // namespace

ToolHandoff::ToolHandoff(AppNavigation &navigation, WorkspaceNotes &notes, TextModelReadiness &textModel,
                         Targets targets, HandoffPrompts &prompts, UrlOpener &urls, Clipboard &clipboard,
                         QObject *parent)
    : QObject(parent), m_navigation(navigation), m_notes(notes), m_textModel(textModel), m_targets(targets),
      m_prompts(prompts), m_urls(urls), m_clipboard(clipboard) {}

// A tool with no registered session gives null, which is what accepts() and send() test for.
TextHandoffTarget *ToolHandoff::target(WorkspaceTool tool) const {
    return m_targets.value(tool, nullptr);
}

bool ToolHandoff::accepts(WorkspaceTool tool) const {
    return target(tool) != nullptr;
}

bool ToolHandoff::makesNotes() const {
    return m_notes.isBuilt();
}

void ToolHandoff::send(const QString &text, WorkspaceTool tool, std::function<void()> kept) {
    // A tool without a session would open an empty page and lose the text.
    TextHandoffTarget *receiver = target(tool);
    if (!receiver)
        return;
    // Readiness is read once and travels along as the start flag, so without a ready model the
    // text still arrives but no run is asked for.
    const bool ready = m_textModel.isReady();
    m_navigation.open(WorkspacePage::tool(tool), false);
    // The returned task is dropped on purpose: a QCoro task starts at once and goes on without its
    // handle. If nothing in it has to wait, delivered() is emitted before send() returns.
    deliver(QPointer(this), tool, receiver, text, ready, std::move(kept)); // runs on by itself
    Log::app().notice("Sent text to %{public}s", {toString(tool)});
}

// Parameters are taken by value because the coroutine's frame must own them: a reference to
// send()'s text could dangle after the first suspension. The raw target pointer relies on the
// session outliving the run.
QCoro::Task<> ToolHandoff::deliver(QPointer<ToolHandoff> self, WorkspaceTool tool, TextHandoffTarget *target,
                                   QString text, bool start, std::function<void()> kept) {
    // The target completes once its running run has ended, so nothing here waits or polls.
    // The sessions live for the whole run, past this hand-off.
    auto receiving = target->receive(std::move(text), start);
    co_await std::move(receiving);
    // This object may have been destroyed during the wait. Only the signal needs it, so the draft
    // below is still kept without it.
    if (self)
        emit self->delivered(tool);
    // With no callback nobody is waiting to give up a copy, so the target is not asked to store
    // its draft.
    if (!kept)
        co_return;
    auto keeping = target->keepDraft();
    // On false the callback stays uncalled, which is how the sender knows to hold on to its own
    // copy.
    if (co_await std::move(keeping))
        kept();
}

// The page opens only once the note exists; when none was created the user stays where they are
// and the caller gets false.
bool ToolHandoff::newNote(const QString &text) {
    const auto id = m_notes.createNote(text);
    if (!id)
        return false;
    m_navigation.openNote(*id);
    return true;
}

bool ToolHandoff::newNoteWithOriginal(const QString &original, const QString &text) {
    return newNote(original + QStringLiteral("\n\n") + text);
}

void ToolHandoff::saveAsFile(const QString &text, const QString &fileNameStem) {
    // The text is copied into the callback, as the caller's string may be gone when the path
    // arrives. No path means nothing is written.
    QPointer self(this);
    m_prompts.askSavePath(proposedFileName(fileNameStem), [self, text](std::optional<QString> path) {
        if (self && path)
            self->writeFile(*path, text);
    });
}

void ToolHandoff::writeFile(const QString &path, const QString &text) {
    // Zero stands for success here, and only a caught PosixError changes it.
    int error = 0;
    QString reason;
    try {
        AtomicFile::write(path, text.toUtf8());
    } catch (const PosixError &failure) {
        error = failure.errnoValue();
        reason = failure.message();
    }
    if (error == 0) {
        emit saved(path);
        return;
    }
    // The log entry is built from the error number alone; the file name and the failure's message
    // go only to the prompt.
    Log::app().error("Save as file failed: %{public}s", {Log::errorCode(PosixError(error))});
    const QString message = QCoreApplication::translate("SendTo", "“%1” couldn't be saved.",
                                                        "Message after a failed Save as File; the file name")
                                .arg(QFileInfo(path).fileName());
    m_prompts.showFailure(message, failureDetail(error, reason));
}

void ToolHandoff::share(const QString &text) {
    m_prompts.popupAtPointer(shareMenu(text));
}

// The menu has no parent, so the receiver has to see to its deletion. It is also the context of
// its actions' connections, which therefore end with it.
QMenu *ToolHandoff::shareMenu(const QString &text) {
    auto *menu = new QMenu;
    QPointer self(this);
    menu->addAction(QCoreApplication::translate("SendTo", "Copy", "Share menu item: copies the text"), menu,
                    [self, text] {
                        if (self)
                            self->copy(text);
                    });
    if (fitsInMail(text)) {
        menu->addAction(
            QCoreApplication::translate("SendTo", "Email",
                                        "Share menu item: opens a new message with the text in the mail program"),
            menu, [self, text] {
                if (self)
                    self->email(text);
            });
    } else {
        // The entry stays visible but disabled, so the user learns why mail is not on offer
        // instead of finding it gone.
        QAction *email = menu->addAction(QCoreApplication::translate(
            "SendTo", "Email (Text Too Long)", "Disabled share menu item: the text is too long for a new message"));
        email->setEnabled(false);
    }
    return menu;
}

void ToolHandoff::copy(const QString &text) {
    auto contents = std::make_unique<QMimeData>();
    contents->setText(text);
    m_clipboard.write(std::move(contents));
}

void ToolHandoff::email(const QString &text) {
    // Only a refusal to open the link is noticed here; what the mail program does with it
    // afterwards is not reported.
    if (m_urls.openUrl(mailtoUrl(text)))
        return;
    m_prompts.showFailure(QCoreApplication::translate("SendTo", "No mail program could be opened.",
                                                      "Message when Email in the share menu finds no mail program"),
                          QCoreApplication::translate("SendTo", "Copy the text and paste it into a message instead.",
                                                      "Detail when no mail program could be opened"));
}

QUrl ToolHandoff::mailtoUrl(const QString &text) {
    QString body = text;
    // Folding to single line feeds first keeps the next step from turning an existing "\r\n" into
    // "\r\r\n". The text "a\r\nb\nc" ends as "a\r\nb\r\nc", the line break form mail links use.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(u'\n', QStringLiteral("\r\n"));
    // Encoding the body keeps characters such as & and # from ending it early, and fromEncoded()
    // takes the result as already encoded.
    return QUrl::fromEncoded("mailto:?body=" + QUrl::toPercentEncoding(body));
}

bool ToolHandoff::fitsInMail(const QString &text) {
    // The limit applies to the encoded link, which can be far longer than the text: one line break
    // takes six bytes, "%0D%0A".
    return mailtoUrl(text).toEncoded().size() <= kMaxMailtoBytes;
}

// Makes a name that is a single path component: a slash becomes a hyphen, control characters
// become spaces and NUL is dropped, so "Q1/Q2" gives "Q1-Q2.txt".
QString ToolHandoff::proposedFileName(const QString &stem) {
    QString name;
    name.reserve(stem.size());
    for (QChar c : stem) {
        const char16_t u = c.unicode();
        if (u == 0)
            continue;
        if (u == u'/')
            name += u'-';
        else if (u < 0x20 || u == 0x7f)
            name += u' ';
        else
            name += c;
    }
    // Trimming serves the test only; a name with other characters keeps its outer spaces.
    if (name.trimmed().isEmpty())
        name = QCoreApplication::translate("SendTo", "Untitled", "File name proposed for a text that has no name");
    const QString suffix = QStringLiteral(".txt");
    // The limit counts UTF-8 bytes and includes the suffix, whose characters take one byte each.
    const int budget = kMaxFileNameBytes - int(suffix.size());
    if (name.toUtf8().size() <= budget)
        return name + suffix;
    // Cut between characters (never inside one), keeping the longest start that fits.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    qsizetype cut = 0;
    // The finder returns -1 past the end, which stops the loop. With a budget of 5 bytes and three
    // two-byte letters, the sizes are 2, 4 and 6, so the cut stays after the second letter.
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
        if (QStringView(name).left(at).toUtf8().size() > budget)
            break;
        cut = at;
    }
    return name.left(cut) + suffix;
}

} // namespace velmora
