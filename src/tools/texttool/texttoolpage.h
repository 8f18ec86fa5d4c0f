#pragma once

#include "workspace/toolpageservices.h"
#include "workspace/workspacetool.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace velmora {

class AppNavigation;
class SetupBanner;
class TextModelReadiness;
class TextToolSession;
class ToolPageHeader;
class ToolPageScaffold;
class ToolRecentSection;

// The page of a text tool: the tool's header with its pin items, the banner while a run cannot
// start (the server program is not installed, or the writing model is missing and its link opens
// the Models settings), the tool's own body under it, and the tool's Recent section at the foot. It keeps no state of
// its own and tells the session while it is on screen.
class TextToolPage : public QWidget {
    Q_OBJECT
public:
    struct Description {
        WorkspaceTool tool;
        // The missing model's banner texts, asked for again whenever the in-app language changes;
        // no link text is the kit's, modelBannerLink().
        std::function<QString()> bannerMessage;
        std::function<QString()> bannerLink;
        // Makes the tool's working area; called once, after the header and the banner.
        std::function<QWidget *()> makeBody;
    };

    TextToolPage(Description description, TextToolSession &session, TextModelReadiness &model,
                 const ToolPageServices &workspace, QWidget *parent = nullptr);
    // For a tool whose session is not a TextToolSession: setVisible tells it when the page is on
    // screen (it must do nothing once the session is gone).
    TextToolPage(Description description, std::function<void(bool)> setVisible, TextModelReadiness &model,
                 const ToolPageServices &workspace, QWidget *parent = nullptr);
    ~TextToolPage() override;

    // The link of the missing model's banner: "Download in Settings".
    static QString modelBannerLink();
    // The banner's texts while the server program is not there to start.
    static QString serverBannerMessage(const QString &program);
    static QString serverBannerLink();
    // The banner's texts while the user's own model file is missing or can't be loaded.
    static QString ownFileBannerMessage(const QString &path, bool unloadable);
    static QString ownFileBannerLink();

    ToolPageScaffold *scaffold() const { return m_scaffold; }
    ToolPageHeader *header() const { return m_header; }
    SetupBanner *banner() const { return m_banner; }
    QWidget *body() const { return m_body; }
    ToolRecentSection *recentSection() const { return m_recent; }
    // Whether the banner is meant to show (it may still be growing or shrinking).
    bool showsBanner() const { return m_bannerShown; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    // The page's parts were built apart and put together: each re-reads the environment it ended up in.
    void rereadEnvironment();
    void updateBanner();
    void updateBannerTexts();
    void bannerLinkActivated();
    void retranslate();

    Description m_description;
    std::function<void(bool)> m_setVisible;
    TextModelReadiness &m_model;
    AppNavigation *m_navigation = nullptr;
    ToolPageHeader *m_header;
    SetupBanner *m_banner;
    QWidget *m_body;
    ToolRecentSection *m_recent;
    ToolPageScaffold *m_scaffold;
    bool m_bannerShown = false;
};

} // namespace velmora
