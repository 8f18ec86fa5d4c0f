/*
 * Assembles a text tool's page and keeps its banner in step with the state of the writing model.
 * The model's changed signal leads to updateBanner, which picks the texts before showing the
 * banner; a click on the link goes through the same choice of cases to the matching action. Show
 * and hide events, and finally the destructor, report visibility through one callback, so the page
 * works with any kind of session. Environment changes are sent on to the child widgets by hand,
 * once after construction and again whenever the page gets a new parent.
 */
#include "tools/texttool/texttoolpage.h"

#include "tools/texttool/texttoolsession.h"
#include "ui/environment.h"
#include "ui/pagescaffold.h"
#include "ui/toolpageheader.h"
#include "ui/workspacepane.h"
#include "workspace/appnavigation.h"
#include "workspace/textmodelreadiness.h"
#include "workspace/toolpageframe.h"
#include "workspace/toolrecentsection.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace velmora {

TextToolPage::TextToolPage(Description description, TextToolSession &session, TextModelReadiness &model,
                           const ToolPageServices &workspace, QWidget *parent)
    : TextToolPage(
          std::move(description),
          [session = QPointer<TextToolSession>(&session)](bool visible) {
              // The guarded pointer turns null when the session is destroyed, so a page that
              // outlives it can still be hidden or deleted.
              if (session)
                  session->setVisible(visible);
          },
          model, workspace, parent) {}

TextToolPage::TextToolPage(Description description, std::function<void(bool)> setVisible, TextModelReadiness &model,
                           const ToolPageServices &workspace, QWidget *parent)
    : QWidget(parent), m_description(std::move(description)), m_setVisible(std::move(setVisible)), m_model(model) {
    Q_ASSERT(workspace.navigation && workspace.pins && m_description.makeBody);
    // The default has to be in place before the banner is built below, because bannerLink is
    // called there and again on each refresh of the texts, without a check for an empty function.
    if (!m_description.bannerLink)
        m_description.bannerLink = &TextToolPage::modelBannerLink;
    const WorkspaceTool tool = m_description.tool;
    m_header = ToolPageFrame::header(tool, workspace.pins, workspace.navigation);

    auto *area = new QWidget;
    auto *column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_banner = new SetupBanner(m_description.bannerMessage(), m_description.bannerLink());
    m_banner->setGapBelow(16);
    m_navigation = workspace.navigation;
    connect(m_banner, &SetupBanner::linkActivated, this, &TextToolPage::bannerLinkActivated);
    m_body = m_description.makeBody();
    column->addWidget(m_banner);
    // The stretch gives the body all the height the banner does not take, so the body grows as the
    // banner shrinks away.
    column->addWidget(m_body, 1);

    m_recent = ToolPageFrame::recentSection(tool, workspace);
    m_scaffold = new ToolPageScaffold(m_header, area, m_recent, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    connect(&m_model, &TextModelReadiness::changed, this, &TextToolPage::updateBanner);
    // The signal reports later changes only, so the state the model is already in is applied here.
    updateBanner();
    rereadEnvironment();
}

TextToolPage::~TextToolPage() {
    // When QWidget's destructor runs, this class's hideEvent can no longer be reached, so a page
    // deleted while on screen reports it here. A page hidden earlier reports false a second time,
    // which the callback has to accept.
    m_setVisible(false);
}

void TextToolPage::rereadEnvironment() {
    // A child may rebuild others while it rereads (the suggestion cards do): skip those gone.
    QList<QPointer<QWidget>> children;
    // The search is recursive, so nested widgets get the event too. The list is taken before any
    // event goes out, and widgets created during the loop are not visited.
    for (QWidget *child : findChildren<QWidget *>())
        children.append(child);
    for (const QPointer<QWidget> &child : children) {
        if (!child)
            continue;
        // Sending is synchronous, so the event can live on the stack, and a fresh one per child
        // keeps one receiver's accepted flag from reaching the next.
        QEvent changed(Environment::changeEventType());
        QCoreApplication::sendEvent(child, &changed);
    }
}

bool TextToolPage::event(QEvent *event) {
    // ParentChange arrives once the new parent is set, so the children read the surroundings the
    // page has moved into.
    if (event->type() == QEvent::ParentChange)
        rereadEnvironment();
    return QWidget::event(event);
}

QString TextToolPage::serverBannerMessage(const QString &program) {
    return QCoreApplication::translate("TextTool",
                                       "The writing tools can't run: the language-model server isn't at %1.",
                                       "Banner on a writing tool's page; placeholder is the program's path")
        .arg(program);
}

QString TextToolPage::modelBannerLink() {
    return QCoreApplication::translate("TextTool", "Download in Settings", "Banner link to Settings > Models");
}

QString TextToolPage::serverBannerLink() {
    return QCoreApplication::translate("TextTool", "Check Again",
                                       "Banner link: looks for the language-model server again");
}

QString TextToolPage::ownFileBannerMessage(const QString &path, bool unloadable) {
    // The path is shown in the platform's own form: on Windows, C:/models/a.bin appears with
    // backslashes, elsewhere it stays as it is.
    const QString file = QDir::toNativeSeparators(path);
    if (unloadable)
        return QCoreApplication::translate(
                   "TextTool",
                   "The writing model file %1 can't be loaded. Replace it with a working model, then try again.",
                   "Banner on a writing tool's page: the server could not load the model file the user named; "
                   "placeholder is its path")
            .arg(file);
    return QCoreApplication::translate("TextTool",
                                       "The writing model file %1 can't be found. Put it back, then try again.",
                                       "Banner on a writing tool's page: the model file the user named is missing; "
                                       "placeholder is its path")
        .arg(file);
}

QString TextToolPage::ownFileBannerLink() {
    return QCoreApplication::translate("TextTool", "Try Again",
                                       "Banner link: looks at the user's own writing model file again");
}

void TextToolPage::updateBannerTexts() {
    // The order sets the priority: a missing server program hides a problem with the user's own
    // file, and the tool's own message comes last. bannerLinkActivated tests the same conditions
    // in the same order, so that the link does what its text says; change both together.
    if (m_model.missing() == TextModelReadiness::Missing::ServerProgram) {
        m_banner->setMessage(
            serverBannerMessage(QDir::toNativeSeparators(m_model.serverProgram().value_or(QString()))));
        m_banner->setLink(serverBannerLink());
    } else if (const auto problem = m_model.ownFileProblem()) {
        // Nothing to download: the file is the user's to fix.
        m_banner->setMessage(ownFileBannerMessage(problem->path, problem->unloadable));
        m_banner->setLink(ownFileBannerLink());
    } else {
        m_banner->setMessage(m_description.bannerMessage());
        m_banner->setLink(m_description.bannerLink());
    }
}

void TextToolPage::bannerLinkActivated() {
    // The cause is read from the model at the moment of the click, not remembered from when the
    // texts were set.
    if (m_model.missing() == TextModelReadiness::Missing::ServerProgram)
        m_model.recheckServerProgram();
    else if (m_model.ownFileProblem())
        m_model.recheckModel();
    else if (m_navigation)
        m_navigation->openSettings(SettingsCategory::Models);
}

void TextToolPage::updateBanner() {
    // One banner at a time; the one going keeps its texts while it shrinks away.
    const bool shows = m_model.showsBanner();
    if (shows)
        updateBannerTexts();
    m_bannerShown = shows;
    m_banner->setShown(shows);
}

void TextToolPage::retranslate() {
    m_header->setDescription(toolSummary(m_description.tool));
    // This runs even while the banner is hidden, so its texts are already in the new language.
    updateBannerTexts();
}

void TextToolPage::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void TextToolPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The program may have been installed or removed while the page was away.
    m_model.recheckServerProgram();
    // Reported after the recheck, so the model has been asked about the server program before the
    // session learns that the page is visible.
    m_setVisible(true);
}

void TextToolPage::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    m_setVisible(false);
}

} // namespace velmora
