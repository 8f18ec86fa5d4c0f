/*
 * Builds the Dictation page: a header with its menu, a setup banner, a description, a grid
 * explaining the shortcuts, and a section of recent items if there is one. The constructor creates
 * the widgets mostly without texts, connects the services' change signals to refresh() and then
 * calls it once. A refresh reads the current state back from the services, so it needs no word of
 * what changed and may run at any time. It rewrites texts in place, except for the shortcut grid,
 * which is emptied and built anew. The key caps in that grid are given each other's legends, so
 * they come out equally wide.
 */
#include "dictation/dictationview.h"

#include "dictation/dictationcoordinator.h"
#include "dictation/speechshortcuts.h"
#include "models/localmodels.h"
#include "platform/globalshortcutregistry.h"
#include "recording/speechmodellink.h"
#include "speech/speechpermissions.h"
#include "ui/button.h"
#include "ui/environment.h"
#include "ui/pagescaffold.h"
#include "ui/styledlabel.h"
#include "ui/symbols.h"
#include "ui/textsize.h"
#include "ui/toolpageheader.h"
#include "ui/typography.h"
#include "ui/workspacepane.h"
#include "workspace/appnavigation.h"
#include "workspace/toolpageframe.h"
#include "workspace/toolrecentsection.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace velmora {

namespace {

// Left and right of the widest label.
constexpr int kCapInset = 8;
// Between the globe symbol and the label. Both the measuring and the painting count it, and they
// must agree for the pair to sit in the middle of the cap.
constexpr int kGlobeSpacing = 4;
const QString kGlobe = QStringLiteral("globe");

// Translates with the "Dictation" table; being a class, it lets lupdate see which table.
struct DictationTr {
    Q_DECLARE_TR_FUNCTIONS(Dictation)
};

// The key that stands in for the fn key on a PC keyboard.
QString globeKeyLabel() {
    // Looked up on each call, so a legend rebuilt after a language change carries the new text.
    return QCoreApplication::translate("Dictation", "Right Ctrl",
                                       "Key cap of the key that starts and stops dictation when tapped alone");
}

// Stacks the children at the left, each no wider than it asks to be. A child that should fill the
// width, such as a wrapping label, needs its alignment cleared afterwards, as the constructor
// does. The layout makes the returned widget the children's parent, so they are deleted with it.
QWidget *stack(int spacing, const QList<QWidget *> &children) {
    auto *widget = new QWidget;
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *child : children)
        layout->addWidget(child, 0, Qt::AlignLeft);
    return widget;
}

StyledLabel *wrapping(ColorName color) {
    auto *label = new StyledLabel(Typography::Body);
    label->setColor(color);
    label->setWordWrap(true);
    // Expanding lets the label take the full column, so it wraps at the page's width and not at
    // its own preferred one.
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return label;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Key caps.

KeyCap::KeyCap(KeyLegend legend, QList<KeyLegend> sizedFor, QWidget *parent)
    : QWidget(parent), m_legend(std::move(legend)), m_sizedFor(std::move(sizedFor)) {
    // m_sizedFor is only measured, never drawn. It may contain the cap's own legend, which changes
    // nothing in the maximum.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(m_legend.label);
}

// The symbol is a square with the font's pixel size as its side, so the font must be set in
// pixels: QFont::pixelSize() returns −1 for one set in points. With a pixel size of 13, a label 60
// wide and a globe need 60 + 13 + 4 = 77.
double KeyCap::labelWidth(const KeyLegend &legend) const {
    const QFont font = fontFor(Typography::BodyEmphasis, Environment::textSize(this));
    double width = QFontMetricsF(font).horizontalAdvance(legend.label);
    if (legend.globe)
        width += font.pixelSize() + kGlobeSpacing;
    return width;
}

QSize KeyCap::sizeHint() const {
    const TextSize size = Environment::textSize(this);
    const int side = static_cast<int>(scaled(size, 28, 4));
    // With labels 30 and 70 wide, either cap finds 70 as the widest and asks for 70 + 2 × 8 = 86,
    // provided each was given the other's legend.
    double widest = labelWidth(m_legend);
    for (const KeyLegend &legend : m_sizedFor)
        widest = std::max(widest, labelWidth(legend));
    const int height =
        std::max(side, static_cast<int>(std::ceil(QFontMetricsF(fontFor(Typography::BodyEmphasis, size)).height())));
    // Never narrower than it is high: with a side of 28, a label 8 wide needs only 24, and the cap
    // becomes a square of 28.
    return {std::max({side, height, static_cast<int>(std::ceil(widest)) + 2 * kCapInset}), height};
}

void KeyCap::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (Environment::isChange(event)) {
        // The text size changes what sizeHint() returns and the theme only the colours; both
        // arrive here, so both are covered.
        updateGeometry();
        update();
    }
}

void KeyCap::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inside the edge, so the 1-pixel outline is neither clipped nor blurred along
    // its straight sides.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(Environment::color(this, ColorName::SurfaceContent));
    painter.setPen(QPen(Environment::color(this, ColorName::LineStrong), 1));
    painter.drawRoundedRect(shape, 6, 6);

    const QFont font = fontFor(Typography::BodyEmphasis, Environment::textSize(this));
    const QColor color = Environment::color(this, defaultColor(Typography::BodyEmphasis));
    const QFontMetricsF metrics(font);
    // Centres by this cap's own label, not the widest: a label 30 wide in a cap of 86 starts at
    // 28.
    double x = (width() - labelWidth(m_legend)) / 2;
    if (m_legend.globe) {
        const int side = font.pixelSize();
        Symbols::paint(&painter, QRectF(x, (height() - side) / 2.0, side, side), kGlobe, side, color);
        x += side + kGlobeSpacing;
    }
    painter.setFont(font);
    painter.setPen(color);
    // drawText() takes the baseline, so the ascent is added to the top of the vertically centred
    // line.
    painter.drawText(QPointF(x, (height() - metrics.height()) / 2 + metrics.ascent()), m_legend.label);
}

// ---------------------------------------------------------------------------------------------
// The page.

DictationView::DictationView(Services services, QWidget *parent)
    : QWidget(parent), m_services(services),
      // The header's menu: the workspace's pin items, then this page's own.
      m_header(ToolPageFrame::header(WorkspaceTool::Dictation, services.workspace.pins, services.workspace.navigation,
                                     [this, navigation = services.workspace.navigation](QMenu *more) {
                                         // This function can run after the constructor has
                                         // returned, so the navigation pointer was captured by
                                         // value and not through the constructor's parameter.
                                         m_settingsAction = more->addAction(DictationTr::tr(
                                             "Dictation Settings\u2026", "Dictation page overflow menu item"));
                                         connect(m_settingsAction, &QAction::triggered, this, [navigation] {
                                             navigation->openSettings(SettingsCategory::Dictation);
                                         });
                                     })),
      m_banner(new SetupBanner(QString(), QString())), m_whatHeader(new SectionHeader(QString())),
      m_what(wrapping(defaultColor(Typography::Body))),
      m_shortcutButton(new Button(QString(), QString(), TextButtonStyle{})), m_grid(new QWidget),
      m_gridLayout(new QGridLayout(m_grid)), m_pasteHint(wrapping(ColorName::TextSecondary)),
      m_historyNote(wrapping(ColorName::TextSecondary)) {
    // Created here and not in the initializer list because it takes m_shortcutButton, which must
    // exist by then.
    m_howHeader = new SectionHeader(QString(), m_shortcutButton);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->setHorizontalSpacing(16);
    m_gridLayout->setVerticalSpacing(12);
    // The descriptions take all the spare width, while the first column stays as wide as the caps
    // need.
    m_gridLayout->setColumnStretch(1, 1);

    AppNavigation *navigation = services.workspace.navigation;
    connect(m_banner, &SetupBanner::linkActivated, this, [this, navigation] {
        // Asks for the banner again at the click, so the link leads to what is wrong now. None can
        // occur when the problem has been solved but the banner can still be clicked; it shares
        // the models page.
        switch (banner()) {
        case Banner::Permissions: navigation->openSettings(SettingsCategory::Permissions); break;
        case Banner::Language: navigation->openSettings(SettingsCategory::Dictation); break;
        case Banner::Model:
        case Banner::None: navigation->openSettings(SettingsCategory::Models); break;
        }
    });
    connect(m_shortcutButton, &QAbstractButton::clicked, this,
            [navigation] { navigation->openSettings(SettingsCategory::Shortcuts); });

    auto *scaffold = new PageScaffold(32, 32, this);
    scaffold->setHeader(m_header);
    // The banner keeps the sections' spacing below itself, so the page slides as it comes and goes.
    m_banner->setGapBelow(32);
    // The banner and the first section form one section of the scaffold with no spacing between
    // them, so the only gap is the banner's own, which comes and goes with it.
    auto *top = new QWidget;
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);
    topLayout->addWidget(m_banner);
    topLayout->addWidget(stack(16, {m_whatHeader, m_what}));
    scaffold->addSection(top);
    auto *how = stack(16, {m_howHeader, m_grid, m_pasteHint, m_historyNote});
    // Clears the left alignment that stack() gave these children, so they fill the width. The cast
    // holds because stack() installs a QVBoxLayout on every widget it returns.
    static_cast<QVBoxLayout *>(how->layout())->setAlignment(m_howHeader, {});
    static_cast<QVBoxLayout *>(how->layout())->setAlignment(m_pasteHint, {});
    static_cast<QVBoxLayout *>(how->layout())->setAlignment(m_historyNote, {});
    static_cast<QVBoxLayout *>(how->layout())->setAlignment(m_grid, {});
    // The widget that stack() returned was not kept, but it is the parent of m_what, since adding
    // a child to its layout reparents it.
    static_cast<QVBoxLayout *>(m_what->parentWidget()->layout())->setAlignment(m_what, {});
    static_cast<QVBoxLayout *>(m_what->parentWidget()->layout())->setAlignment(m_whatHeader, {});
    scaffold->addSection(how);
    m_recent = ToolPageFrame::recentSection(WorkspaceTool::Dictation, services.workspace);
    // There may be no recent section, and then the page ends with the explanation of the
    // shortcuts.
    if (m_recent)
        scaffold->addSection(m_recent);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);

    // Every part follows its services as they change.
    for (auto signal : {&SpeechShortcuts::toggleUsesGlobeChanged, &SpeechShortcuts::cancelUsesEscapeChanged,
                        &SpeechShortcuts::toggleChordChanged, &SpeechShortcuts::cancelChordChanged})
        connect(services.shortcuts, signal, this, &DictationView::refresh);
    // Both permissions, the state of the speech model and the heard language are what banner()
    // reads; a change in any of them can show, swap or hide the banner.
    connect(services.permissions, &SpeechPermissions::microphoneChanged, this, &DictationView::refresh);
    connect(services.permissions, &SpeechPermissions::accessibilityChanged, this, &DictationView::refresh);
    connect(&services.models->speech(), &ModelStore::stateChanged, this, &DictationView::refresh);
    connect(services.dictation, &DictationCoordinator::historySaveFailedChanged, this, &DictationView::refresh);
    connect(services.dictation, &DictationCoordinator::libraryStatusChanged, this, &DictationView::refresh);
    connect(services.dictation, &DictationCoordinator::hearingChanged, this, &DictationView::refresh);
    // Has to come last: it fills widgets that are created above, and it gives the page its first
    // texts.
    refresh();
}

std::optional<KeyLegend> DictationView::startLegend() const {
    const SpeechShortcuts &shortcuts = *m_services.shortcuts;
    // The single key wins over a stored chord, so a chord can remain stored without being shown.
    // With neither, the result is empty: the grid then says that there is no shortcut, and the
    // button offers to set one instead of changing it.
    if (shortcuts.toggleUsesGlobe())
        return KeyLegend{globeKeyLabel(), false};
    if (shortcuts.toggleChord())
        return KeyLegend{m_services.registry->displayText(*shortcuts.toggleChord()), false};
    return std::nullopt;
}

std::optional<KeyLegend> DictationView::cancelLegend() const {
    const SpeechShortcuts &shortcuts = *m_services.shortcuts;
    // The same precedence as for starting: Escape hides a stored chord. An empty result leaves the
    // cancel row out of the grid.
    if (shortcuts.cancelUsesEscape())
        return KeyLegend{QStringLiteral("esc"), false};
    if (shortcuts.cancelChord())
        return KeyLegend{m_services.registry->displayText(*shortcuts.cancelChord()), false};
    return std::nullopt;
}

// The order of the checks is the priority, and only one problem is reported at a time. With the
// microphone denied and the model failed, the permissions come first, and the model's banner
// appears once access is granted.
DictationView::Banner DictationView::banner() const {
    if (m_services.permissions->microphone() != SpeechPermissions::MicrophoneStatus::Authorized ||
        !m_services.permissions->accessibility())
        return Banner::Permissions;
    using Kind = ModelStore::State::Kind;
    const Kind kind = m_services.models->speech().state().kind;
    // Checking, downloading and verifying are not listed, so a model that is still on its way
    // raises no banner.
    if (kind == Kind::Failed || kind == Kind::Unavailable || kind == Kind::Canceled)
        return Banner::Model;
    if (!m_services.dictation->hearsSpokenLanguage())
        return Banner::Language;
    return Banner::None;
}

// Stricter about the model than banner(): this lists the kinds that are good enough, and any other
// counts as missing. A download in progress with both permissions granted needs no setup. An
// unheard language does not count as setup either, though it has a banner.
bool DictationView::needsSetup() const {
    using Kind = ModelStore::State::Kind;
    const Kind kind = m_services.models->speech().state().kind;
    const bool model =
        kind == Kind::Checking || kind == Kind::Downloading || kind == Kind::Verifying || kind == Kind::Ready;
    return banner() == Banner::Permissions || !model;
}

QList<KeyCap *> DictationView::caps() const {
    // The caps are created with m_grid as their parent, so its direct children are enough. The
    // pointers last only until the next refresh, which deletes the caps.
    return m_grid->findChildren<KeyCap *>(QString(), Qt::FindDirectChildrenOnly);
}

QStringList DictationView::rowTexts() const {
    QStringList texts;
    // QGridLayout::rowCount() does not shrink when items are taken out, so a row that once held
    // the cancel shortcut may now be empty; itemAtPosition() then gives null and the row is
    // skipped.
    for (int row = 0; row < m_gridLayout->rowCount(); ++row)
        if (QLayoutItem *item = m_gridLayout->itemAtPosition(row, 1))
            if (auto *label = qobject_cast<StyledLabel *>(item->widget()))
                texts.append(label->text());
    return texts;
}

// The page's translated texts are set in refresh(), so running it again is enough to switch their
// language.
void DictationView::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        refresh();
}

void DictationView::refresh() {
    m_header->setDescription(toolSummary(WorkspaceTool::Dictation));
    switch (banner()) {
    case Banner::Permissions:
        m_banner->setMessage(
            DictationTr::tr("Dictation needs microphone and Accessibility access.", "Banner on the Dictation page"));
        m_banner->setLink(DictationTr::tr("Allow in Settings", "Banner link to Settings > Permissions"));
        break;
    case Banner::Model: {
        const ModelStore &speech = m_services.models->speech();
        // Failing to load is reported only when systemModel() holds as well. Any other case,
        // including a failure without it, says that the model is needed.
        const bool failed = speech.state().kind == ModelStore::State::Kind::Failed;
        m_banner->setMessage(
            speech.systemModel() && failed
                ? DictationTr::tr("Dictation can't load the speech recognition model.", "Banner on the Dictation page")
                : DictationTr::tr("Dictation needs the speech recognition model.", "Banner on the Dictation page"));
        m_banner->setLink(speechModelLink(speech));
        break;
    }
    case Banner::Language:
        // The coordinator supplies this text, while the link beside it is translated here.
        m_banner->setMessage(m_services.dictation->languageText());
        m_banner->setLink(DictationTr::tr("Change in Settings", "Banner link to Settings > Dictation"));
        break;
    // The old message and link stay, as the banner can still be seen while it shrinks away.
    case Banner::None: break;
    }
    // Grows in or shrinks away as setup becomes needed or done; one banner taking the other's
    // place only changes its texts.
    m_banner->setShown(banner() != Banner::None);

    m_whatHeader->setTitle(DictationTr::tr("What it is", "Dictation page section describing the tool"));
    m_what->setText(
        DictationTr::tr("Dictation types what you say into the app you're using. It works anywhere you can type, "
                        "like email, chat, and documents.",
                        "Dictation page: what the tool is"));
    m_howHeader->setTitle(DictationTr::tr("How it works", "Dictation page section explaining the shortcuts"));
    m_shortcutButton->setText(startLegend() ? DictationTr::tr("Change Shortcut\u2026", "Opens Settings > Shortcuts")
                                            : DictationTr::tr("Set Shortcut\u2026", "Opens Settings > Shortcuts"));
    rebuildGrid();
    // The Edit menu is always there; the tray only where the desktop has one.
    const bool tray = m_services.trayAvailable && m_services.trayAvailable();
    m_pasteHint->setText(
        tray ? DictationTr::tr(
                   "If the text isn't pasted, choose Copy Last Transcript from the Velmora icon in the system tray or "
                   "from the Edit menu.",
                   "How it works: recovering text that wasn't pasted, e.g. no text field was selected")
             : DictationTr::tr("If the text isn't pasted, choose Copy Last Transcript from the Edit menu.",
                               "How it works: recovering text that wasn't pasted, on a desktop without a system tray"));
    const std::optional<QString> note = m_services.dictation->historyNote();
    m_historyNote->setText(note.value_or(QString()));
    // Without a note the label is hidden as well as emptied, so the layout keeps no room or
    // spacing for it.
    m_historyNote->setVisible(note.has_value());
}

void DictationView::rebuildGrid() {
    // takeAt() hands over the layout item but does not delete its widget, so both are deleted
    // here. It returns null once the grid is empty, which ends the loop.
    while (QLayoutItem *item = m_gridLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The label it pointed to has just been deleted with the others. It stays null unless the
    // branch without a start shortcut sets it again.
    m_noShortcut = nullptr;
    const std::optional<KeyLegend> start = startLegend();
    const std::optional<KeyLegend> cancel = cancelLegend();
    // Gathered before the first cap is created, because each cap measures the whole list to find
    // the common width. With only one shortcut set, that cap is sized by its own label.
    QList<KeyLegend> all;
    if (start)
        all.append(*start);
    if (cancel)
        all.append(*cancel);
    const auto describe = [](const QString &text) {
        // Created without a parent; addWidget() gives it to m_grid, so the next rebuild finds and
        // deletes it.
        auto *label = new StyledLabel(text, Typography::Body);
        label->setWordWrap(true);
        label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        return label;
    };
    if (start) {
        m_gridLayout->addWidget(new KeyCap(*start, all, m_grid), 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
        m_gridLayout->addWidget(describe(DictationTr::tr("Press to start. Press again to stop and paste the text.",
                                                         "How it works: what the start/stop shortcut does")),
                                0, 1, Qt::AlignVCenter);
    } else {
        // Stands where the cap would be, so the first row is filled in either case and the cancel
        // shortcut can keep the second.
        m_noShortcut = new StyledLabel(DictationTr::tr("No shortcut", "How it works: no start/stop shortcut is set"),
                                       Typography::Body, m_grid);
        m_noShortcut->setColor(ColorName::TextSecondary);
        m_gridLayout->addWidget(m_noShortcut, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
        m_gridLayout->addWidget(describe(DictationTr::tr("Set a shortcut to start dictating.",
                                                         "How it works: shown when no start/stop shortcut is set")),
                                0, 1, Qt::AlignVCenter);
    }
    // A missing cancel shortcut gets no placeholder, unlike a missing start shortcut, without
    // which the page would not say how to begin.
    if (cancel) {
        m_gridLayout->addWidget(new KeyCap(*cancel, all, m_grid), 1, 0, Qt::AlignLeft | Qt::AlignVCenter);
        m_gridLayout->addWidget(describe(DictationTr::tr("Press to cancel without pasting.",
                                                         "How it works: what the cancel shortcut does")),
                                1, 1, Qt::AlignVCenter);
    }
}

} // namespace velmora
