/*
 * Places the title bar's buttons and keeps them in step with AppNavigation. Clicks go to the
 * navigation, whose signals come back to move the buttons, rename them, enable them or swap the
 * list toggle. positions() works out the coordinates from the navigation and text size alone, and
 * relayout() applies them together with the widget's height and mask. The list toggle comes from
 * the factory and is made anew on each page change.
 */
#include "workspace/titlebarcontrols.h"

#include "ui/button.h"
#include "ui/environment.h"
#include "ui/pagescaffold.h"
#include "workspace/appnavigation.h"
#include "workspace/navigationcommands.h"
#include "workspace/pagefactory.h"

#include <QCoreApplication>
#include <QEvent>

namespace velmora {

TitleBarControls::TitleBarControls(AppNavigation &navigation, PageFactory *factory, QWidget *parent)
    : QWidget(parent), m_navigation(navigation), m_factory(factory),
      m_sidebar(new Button(QString(), QStringLiteral("sidebar.left"), IconButtonStyle{}, this)),
      m_back(new Button(QString(), QStringLiteral("chevron.backward"), IconButtonStyle{}, this)),
      m_forward(new Button(QString(), QStringLiteral("chevron.forward"), IconButtonStyle{}, this)) {
    // Without a focus policy a click on a button leaves the keyboard focus where it was, for
    // example in a text being edited.
    for (Button *button : {m_sidebar, m_back, m_forward})
        button->setFocusPolicy(Qt::NoFocus);
    connect(m_sidebar, &QAbstractButton::clicked, this, [this] { m_navigation.toggleSidebar(); });
    connect(m_back, &QAbstractButton::clicked, this, [this] { m_navigation.goBack(); });
    connect(m_forward, &QAbstractButton::clicked, this, [this] { m_navigation.goForward(); });

    // Each of these can move a button as well as turn a Hide title into a Show title, so both
    // steps run.
    for (auto signal : {&AppNavigation::sidebarHiddenChanged, &AppNavigation::sidebarFitsChanged,
                        &AppNavigation::listFitsChanged, &AppNavigation::slideOverChanged,
                        &AppNavigation::noteListHiddenChanged, &AppNavigation::historyListHiddenChanged}) {
        connect(&navigation, signal, this, [this] {
            relayout();
            retranslate();
        });
    }
    // The extra width only shifts positions, so the titles can stay. A page change needs no
    // separate relayout, since updateListToggle() ends with one.
    connect(&navigation, &AppNavigation::sidebarExtraWidthChanged, this, &TitleBarControls::relayout);
    connect(&navigation, &AppNavigation::historyChanged, this, &TitleBarControls::updateEnabled);
    connect(&navigation, &AppNavigation::pageChanged, this, &TitleBarControls::updateListToggle);
    retranslate();
    updateEnabled();
    updateListToggle();
}

QString TitleBarControls::sidebarTitle(const AppNavigation &navigation) {
    return navigation.sidebarVisible()
               ? QCoreApplication::translate("Workspace", "Hide Sidebar", "Menu item and button: hide the sidebar")
               : QCoreApplication::translate("Workspace", "Show Sidebar", "Menu item and button: show the sidebar");
}

// History is the one page with its own wording; on any other page the note list's title is
// returned.
QString TitleBarControls::listTitle(const AppNavigation &navigation) {
    const bool visible = navigation.listVisible();
    if (navigation.page() == WorkspacePage::history())
        return visible ? QCoreApplication::translate("Workspace", "Hide History List",
                                                     "Menu item and button: hide the History list")
                       : QCoreApplication::translate("Workspace", "Show History List",
                                                     "Menu item and button: show the History list");
    return visible ? QCoreApplication::translate("Notes", "Hide Note List", "Menu item and button: hide the note list")
                   : QCoreApplication::translate("Notes", "Show Note List", "Menu item and button: show the note list");
}

// With b at 24, a sidebar column without extra width and no list column, the toggle is at 204,
// Back at 253, Forward at 281 and the list toggle at 309. Without the sidebar column, Back and
// Forward follow the toggle with gaps of 4.
TitleBarControls::Positions TitleBarControls::positions(const AppNavigation &navigation, TextSize size) {
    const int b = int(scaled(size, 24, 4));
    // Being wanted is not enough: a column counts only when it also fits, because otherwise the
    // buttons have no column edge to line up with.
    const bool sidebarShown = !navigation.sidebarHidden() && navigation.sidebarFits();
    const bool listShown = !navigation.listHidden() && navigation.listFits();
    Positions p{};
    p.buttonSize = b;
    // Without the sidebar column the toggle lines up with the page's content. The window's own
    // title bar holds the window buttons, so nothing else needs room at that edge.
    const int leading = PageScaffold::kSideMargin;
    // A sidebar widened for its labels moves what lines up with its edge.
    const int extra = sidebarShown ? navigation.sidebarExtraWidth() : 0;
    // Subtracting b fixes the toggle's trailing edge at 228 plus the extra, so a larger button
    // grows towards the leading side.
    p.sidebarToggle = sidebarShown ? 228 - b + extra : leading;
    p.back = sidebarShown ? 253 + extra : leading + b + 4;
    p.forward = p.back + b + 4;
    // Beside a list column the toggle starts b before 549 or 308; otherwise it follows Forward,
    // whose end is at back + 2 * b + 4, after another gap of 4.
    if (listShown)
        p.listToggle = sidebarShown ? 549 - b + extra : 308 - b;
    else
        p.listToggle = p.back + 2 * b + 8;
    return p;
}

void TitleBarControls::relayout() {
    const Positions p = positions(m_navigation, Environment::textSize(this));
    const int y = kTopInset;
    m_sidebar->setGeometry(p.sidebarToggle, y, p.buttonSize, p.buttonSize);
    m_back->setGeometry(p.back, y, p.buttonSize, p.buttonSize);
    m_forward->setGeometry(p.forward, y, p.buttonSize, p.buttonSize);
    // The mask is rebuilt from the new geometries each time; a stale one would clip a moved button
    // and leave it deaf to clicks.
    QRegion mask;
    for (QWidget *button :
         {static_cast<QWidget *>(m_sidebar), static_cast<QWidget *>(m_back), static_cast<QWidget *>(m_forward)})
        mask += button->geometry();
    if (m_listToggle) {
        // The factory's widget may need more than a square, so its hint can widen it but b stays
        // the least width.
        const QSize hint = m_listToggle->sizeHint();
        m_listToggle->setGeometry(p.listToggle, y, qMax(hint.width(), p.buttonSize), p.buttonSize);
        mask += m_listToggle->geometry();
    }
    // This can cause a resize event and so another relayout(). The height depends on the button
    // size and not on the widget's width, so the second pass sets the same height and the cycle
    // ends.
    setFixedHeight(y + p.buttonSize);
    // Only the buttons take the pointer: the band lets clicks through to what lies below.
    setMask(mask);
}

void TitleBarControls::retranslate() {
    m_sidebar->setText(sidebarTitle(m_navigation));
    m_back->setText(NavigationCommands::backTitle());
    m_forward->setText(NavigationCommands::forwardTitle());
}

void TitleBarControls::updateEnabled() {
    m_back->setEnabled(!m_navigation.history().backSteps().isEmpty());
    m_forward->setEnabled(!m_navigation.history().forwardSteps().isEmpty());
}

void TitleBarControls::updateListToggle() {
    // The QPointer turns null on deletion, so a page without a list leaves no dangling toggle for
    // relayout() to place.
    delete m_listToggle;
    const WorkspacePage page = m_navigation.page();
    if (m_factory && (page == WorkspacePage::notes() || page == WorkspacePage::history())) {
        m_listToggle = m_factory->createListToggle(page, this);
        // A child made after its parent is on screen stays hidden until shown explicitly.
        if (m_listToggle)
            m_listToggle->show();
    }
    relayout();
}

bool TitleBarControls::event(QEvent *event) {
    // The button size depends on the environment's text size, so a change there has to place
    // everything again.
    if (Environment::isChange(event))
        relayout();
    return QWidget::event(event);
}

void TitleBarControls::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void TitleBarControls::resizeEvent(QResizeEvent *event) {
    relayout();
    QWidget::resizeEvent(event);
}

} // namespace velmora
