/*
 * Lays out and paints a framed pane with a header, a body and a footer, and a banner that can
 * unfold above other content. Most changes to the pane end in place(), which picks a header
 * layout, shares out the width, sizes the footer and gives the body what is left. Animations only
 * move the stored ring and level values and ask for a repaint. The banner scales its reported
 * height by a revealed fraction, while its children stay laid out at full height.
 */
#include "ui/workspacepane.h"

#include "ui/animation.h"
#include "ui/button.h"
#include "ui/environment.h"
#include "ui/focusring.h"
#include "ui/scrollarea.h"
#include "ui/styledlabel.h"
#include "ui/symbols.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QVariantAnimation>

#include <cmath>

namespace velmora {

namespace {

constexpr int kHeaderSpacing = 8;
constexpr int kMinimumHeight = 300;
// A footer note no wider than this many average letters is a name, never wrapped.
constexpr int kWholeNoteLetters = 16;

// Whether a footer note is a name rather than a sentence, by its width in label's font.
bool isName(const StyledLabel *label, const QString &note) {
    // The limit is a width, not a count of letters. With an average of 6 px it is 96 px, which
    // full-width Japanese letters of 12 px reach after 8.
    const QFontMetricsF metrics(label->textFont());
    return metrics.horizontalAdvance(note) <= metrics.averageCharWidth() * kWholeNoteLetters;
}

int scaledHeight(const QWidget *widget) {
    return int(scaled(Environment::textSize(widget), 36, 4));
}

// Lets the pane's own painting show through a container laid over it, such as the rule along the
// header's lower edge. Returns the widget it was given, so it can wrap a new expression.
QWidget *transparent(QWidget *widget) {
    widget->setAttribute(Qt::WA_TranslucentBackground);
    widget->setAutoFillBackground(false);
    return widget;
}

} // namespace

WorkspacePane::WorkspacePane(QWidget *title, QWidget *content, const QList<QWidget *> &controls, QWidget *parent)
    : QWidget(parent), m_title(title), m_content(content) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_header = transparent(new QWidget(this));
    m_controlsBox = transparent(new QWidget(m_header));
    m_footer = transparent(new QWidget(this));
    auto *footer = new QHBoxLayout(m_footer);
    footer->setContentsMargins(16, 0, 16, 0);
    footer->setSpacing(16);
    if (m_title) {
        m_title->setParent(m_header);
        if (auto *label = qobject_cast<StyledLabel *>(m_title)) {
            label->setTypography(Typography::BodyEmphasis);
            label->setWordWrap(false);
        }
    }
    // The controls become children of the box and so are deleted with the pane. m_controls doesn't
    // keep them alive: an entry turns null when its control is deleted elsewhere, and the loops
    // below allow for that.
    for (QWidget *control : controls) {
        control->setParent(m_controlsBox);
        m_controls.append(control);
    }
    if (m_content)
        m_content->setParent(this);
    // A title or button that changes its ideal size (a button's "Stop" back to its longer title)
    // asks the widget it sits in, not the pane: the header places its children by hand.
    m_header->installEventFilter(this);
    m_controlsBox->installEventFilter(this);
    m_ringAnimation = new QVariantAnimation(this);
    connect(m_ringAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_ring = value.toReal();
        update();
    });
    m_levelAnimation = new QVariantAnimation(this);
    connect(m_levelAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_shownLevel = value.toReal();
        update();
    });
    // Ends in place(), so the header, the controls box and the footer with its layout must all
    // exist by now.
    rebuildFooter();
}

void WorkspacePane::setNotes(const QStringList &notes) {
    if (notes == m_notes)
        return;
    m_notes = notes;
    rebuildFooter();
}

void WorkspacePane::setCount(const std::optional<QString> &count) {
    if (count == m_count)
        return;
    // A count that only changes its text (every keystroke of a source) keeps its label.
    const bool relabel = m_count && count && !m_footerLabels.isEmpty();
    m_count = count;
    // rebuildFooter() adds the count before the notes, so while a count is set the first label is
    // the count's.
    if (relabel)
        m_footerLabels.first()->setText(*count);
    else
        rebuildFooter();
}

void WorkspacePane::setCountOverLimit(bool over) {
    if (over == m_countOverLimit)
        return;
    m_countOverLimit = over;
    if (StyledLabel *count = countLabel())
        count->setColor(over ? std::optional(ColorName::Attention) : std::nullopt);
}

// Throws all footer labels away and builds them again from m_count and m_notes, so pointers to the
// old labels must not be kept across a call.
void WorkspacePane::rebuildFooter() {
    auto *layout = static_cast<QHBoxLayout *>(m_footer->layout());
    // takeAt() hands over the item but not its widget, so both are deleted here. The stretch at
    // the end has no widget, and deleting null does nothing.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_footerLabels.clear();
    if (m_count) {
        auto *count = new StyledLabel(*m_count, Typography::Meta, m_footer);
        count->setKeepsIdealWidth(true);
        count->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // A new label knows nothing of an earlier setCountOverLimit(), so the stored state is
        // applied again.
        if (m_countOverLimit)
            count->setColor(ColorName::Attention);
        layout->addWidget(count);
        m_footerLabels.append(count);
    }
    // Sentences that follow each other read as one paragraph: side by side, each would be pressed
    // into a column of a few words.
    StyledLabel *sentences = nullptr;
    for (const QString &note : std::as_const(m_notes)) {
        // A name ends the running paragraph. The notes "A long sentence.", "Another long one.",
        // "English" and "A third long one." give three labels: the first two sentences joined, the
        // name, then the last sentence.
        if (sentences && !isName(sentences, note)) {
            const QString text = sentences->text();
            // A Japanese full stop carries its own space, so a blank is added only after other
            // endings.
            sentences->setText(text + (text.endsWith(u'。') ? QString() : QStringLiteral(" ")) + note);
            continue;
        }
        auto *label = new StyledLabel(note, Typography::Meta, m_footer);
        if (isName(label, note)) {
            // A short note is a name ("English", "Edited"): kept on one line like the count, as
            // Japanese, which may break between any two letters, would otherwise be ("編集済 / み").
            label->setKeepsIdealWidth(true);
            label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            sentences = nullptr;
        } else {
            // A whole sentence wraps in what the rest leaves, and the footer grows.
            label->setWordWrap(true);
            QSizePolicy policy(QSizePolicy::Maximum, QSizePolicy::Preferred);
            policy.setHeightForWidth(true);
            label->setSizePolicy(policy);
            sentences = label;
        }
        layout->addWidget(label);
        m_footerLabels.append(label);
    }
    for (StyledLabel *label : std::as_const(m_footerLabels))
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addStretch(1);
    updateGeometry();
    place();
}

// The least height is one bar, also with no labels. Although const, this sets the layout's margins
// as a side effect, so place() calls it before giving the footer its geometry.
int WorkspacePane::footerHeight() const {
    const int bar = barHeight();
    if (m_footerLabels.isEmpty())
        return bar;
    // One line sits in the middle of the bar; more lines keep that top and bottom room.
    const int pad = std::max(0, (bar - m_footerLabels.first()->lineHeight()) / 2);
    // With a 36 px bar and 16 px lines the padding is (36 - 16) / 2 = 10: one line fills the bar
    // exactly, and a label of 32 px makes the footer 52 high.
    m_footer->layout()->setContentsMargins(16, pad, 16, pad);
    const int width = paneRect().width();
    // Without a wrapping sentence the layout has no height for width; the 0 then lets the bar's
    // height win.
    return std::max(bar, m_footer->layout()->hasHeightForWidth() ? m_footer->layout()->totalHeightForWidth(width) : 0);
}

void WorkspacePane::setLive(bool live) {
    if (live == m_live)
        return;
    m_live = live;
    // Starts from the opacity now shown, so a switch in the middle of a fade goes on from there: a
    // ring at 0.4 continues from 0.4 to 1.
    m_ringAnimation->setStartValue(m_ring);
    m_ringAnimation->setEndValue(live ? 1.0 : 0.0);
    // A pane not yet on screen starts in its state; changes on screen fade.
    startAnimation(m_ringAnimation, isVisible() ? std::optional(Animation::quick()) : std::nullopt, false, this);
}

// Without a level nothing is drawn, the first level appears at once, and later levels move there
// from the value on screen.
void WorkspacePane::setLevel(std::optional<double> level) {
    const bool hadLevel = m_level.has_value();
    m_level = level;
    if (!level) {
        update();
        return;
    }
    const double target = std::clamp(*level, 0.0, 1.0);
    // m_shownLevel still holds the value from before the level was cleared; animating from it
    // would show a movement that never happened.
    if (!hadLevel) {
        m_shownLevel = target;
        update();
        return;
    }
    m_levelAnimation->setStartValue(m_shownLevel);
    m_levelAnimation->setEndValue(target);
    startReducibleAnimation(m_levelAnimation, Animation::quick(), this);
}

void WorkspacePane::setSwapEdge(std::optional<Qt::Edge> edge) {
    m_swapEdge = edge;
    place();
}

// Moves the content between the pane and a scroll area made on demand, so the content widget
// itself survives the switch in either direction.
void WorkspacePane::setScrollsBody(bool scrolls) {
    if (scrolls == m_scrollsBody)
        return;
    m_scrollsBody = scrolls;
    if (scrolls) {
        m_scroll = new ScrollArea(this);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(true);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->viewport()->setAutoFillBackground(false);
        m_scroll->setAutoFillBackground(false);
        if (m_content) {
            m_scroll->setWidget(m_content);
            // Must follow setWidget(), which turns the widget's background filling on.
            m_content->setAutoFillBackground(false);
        }
        m_scroll->show();
    } else if (m_scroll) {
        if (m_content) {
            // The scroll area owns its widget, so the content has to be taken out before the area
            // is deleted, or it would go with it.
            m_scroll->takeWidget();
            m_content->setParent(this);
            // setParent() hides a widget, so it has to be shown again.
            m_content->show();
        }
        delete m_scroll;
        m_scroll = nullptr;
    }
    place();
}

// The area inside the ring's band. Header, body, footer and frame are all measured from it, and
// the size hints add the band back on both sides.
QRect WorkspacePane::paneRect() const {
    return rect().adjusted(kRingBand, kRingBand, -kRingBand, -kRingBand);
}

int WorkspacePane::headerLeadingInset() const {
    return m_swapEdge == Qt::LeftEdge ? int(scaled(Environment::textSize(this), 32, 4)) : 16;
}

int WorkspacePane::headerTrailingInset() const {
    if (m_swapEdge == Qt::RightEdge)
        return int(scaled(Environment::textSize(this), 32, 4));
    // Controls reach closer to the edge than a bare title would: 4 px instead of 16.
    return m_controls.isEmpty() ? 16 : 4;
}

// Full and the two narrower layouts differ in the flag given to the pane buttons; Compact also
// turns key hints off and compresses header options. Called with trial layouts while measuring, so
// it must stay reversible and must not touch m_layout.
void WorkspacePane::applyHeaderLayout(HeaderLayout layout) {
    for (const QPointer<QWidget> &control : std::as_const(m_controls)) {
        auto *button = qobject_cast<Button *>(control.data());
        // The cast gives null both for a control that is no Button and for one already deleted.
        if (!button)
            continue;
        if (std::holds_alternative<PaneButtonStyle>(button->buttonStyle()))
            button->setButtonStyle(PaneButtonStyle{layout != HeaderLayout::Full});
    }
    Environment::setShowsKeyHints(m_controlsBox, layout != HeaderLayout::Compact);
    Environment::setCompressesHeaderOptions(m_controlsBox, layout == HeaderLayout::Compact);
}

void WorkspacePane::setTitleYieldsBefore(QWidget *control) {
    m_titleYieldsBefore = control;
    place();
}

// Measures a layout by really applying it, since the controls' hints depend on it, and then
// restores the one in use. With insets of 16 and 4, a title of 80 and controls of 100 and 60, the
// result is 16 + 80 + 8 + (100 + 8 + 60) + 4 = 276.
int WorkspacePane::headerIdealWidth(HeaderLayout layout) const {
    const HeaderLayout saved = m_layout;
    auto *self = const_cast<WorkspacePane *>(this);
    self->applyHeaderLayout(layout);
    int controls = 0;
    int visible = 0;
    for (const QPointer<QWidget> &control : m_controls) {
        if (!control)
            continue;
        controls += layout == HeaderLayout::Compact ? control->minimumSizeHint().width() : control->sizeHint().width();
        ++visible;
    }
    if (visible > 1)
        controls += kHeaderSpacing * (visible - 1);
    // Only after the hints are read: restoring earlier would measure the old layout.
    self->applyHeaderLayout(saved);
    const int title = m_title ? m_title->sizeHint().width() : 0;
    return headerLeadingInset() + title + (visible ? kHeaderSpacing + controls : 0) + headerTrailingInset();
}

// Takes the roomiest layout that fits. Compact is the fallback and is not measured; place() deals
// with what still doesn't fit.
void WorkspacePane::chooseHeaderLayout() {
    const int available = paneRect().width();
    HeaderLayout layout = HeaderLayout::Compact;
    if (headerIdealWidth(HeaderLayout::Full) <= available)
        layout = HeaderLayout::Full;
    else if (headerIdealWidth(HeaderLayout::IconOnly) <= available)
        layout = HeaderLayout::IconOnly;
    m_layout = layout;
    // Measuring left the previous layout in force, so the choice has to be applied even when it
    // was the last one tried.
    applyHeaderLayout(layout);
}

int WorkspacePane::barHeight() const {
    return scaledHeight(this);
}

// A fingerprint of what the header holds. It covers ideal and minimum sizes because place() uses
// both, and eventFilter() compares it with the one stored there.
QList<QSize> WorkspacePane::headerHints() const {
    QList<QSize> hints;
    if (m_title)
        hints << m_title->sizeHint() << m_title->minimumSizeHint();
    for (const QPointer<QWidget> &control : m_controls) {
        if (control)
            hints << control->sizeHint() << control->minimumSizeHint();
    }
    return hints;
}

// Sets the geometry of every part by hand. The order matters: the header layout decides the
// controls' hints, these decide the title's room, and the footer's height decides the body's.
void WorkspacePane::place() {
    const QRect pane = paneRect();
    const int bar = barHeight();
    chooseHeaderLayout();
    // Taken once the layout is chosen. The trial layouts cause layout requests of their own, and
    // eventFilter() can drop those only if the stored hints belong to the final layout.
    m_placedHints = headerHints();

    m_header->setGeometry(pane.left(), pane.top(), pane.width(), bar);
    const int leading = headerLeadingInset();
    const int trailing = headerTrailingInset();
    // Controls, right to left, at their ideal widths (compressible ones down to their minimum).
    QList<int> widths;
    int total = 0;
    for (const QPointer<QWidget> &control : std::as_const(m_controls)) {
        // A deleted control keeps its slot with width 0, so widths and m_controls share their
        // indexes.
        const int w = control ? control->sizeHint().width() : 0;
        widths.append(w);
        total += w;
    }
    if (!m_controls.isEmpty())
        total += kHeaderSpacing * int(m_controls.size() - 1);
    int titleWanted = m_title ? m_title->sizeHint().width() : 0;
    const int room = pane.width() - leading - trailing - (m_controls.isEmpty() ? 0 : kHeaderSpacing);
    // In a 300 px pane with insets of 16 and 4, room is 300 - 16 - 4 - 8 = 272. Controls of 200
    // and a title of 100 are then 28 too wide.
    int excess = total + titleWanted - room;
    if (excess > 0 && m_layout == HeaderLayout::Compact) {
        // Counts as done from the start when there is no title or no control was named for it. The
        // title then isn't squeezed in turn, and yieldTitle() is never reached without one.
        bool titleYielded = !m_title || !m_titleYieldsBefore;
        const auto yieldTitle = [&] {
            const int give = std::min(excess, titleWanted - m_title->minimumSizeHint().width());
            if (give > 0) {
                titleWanted -= give;
                excess -= give;
            }
            titleYielded = true;
        };
        // Controls give way in their order, each down to its minimum, until nothing is left over.
        // If a first control can give 20 of the 28, the next is asked for 8.
        for (int i = 0; i < m_controls.size() && excess > 0; ++i) {
            if (!m_controls[i])
                continue;
            if (!titleYielded && m_controls[i] == m_titleYieldsBefore) {
                yieldTitle();
                if (excess <= 0)
                    break;
            }
            const int give = std::min(excess, widths[i] - m_controls[i]->minimumSizeHint().width());
            if (give > 0) {
                widths[i] -= give;
                excess -= give;
                // The box shrinks with its controls, which frees the room for the title.
                total -= give;
            }
        }
    }
    int x = 0;
    const int boxWidth = std::max(0, total);
    // Anchored at the trailing inset, so narrower controls leave their space on the title's side.
    m_controlsBox->setGeometry(pane.width() - trailing - boxWidth, 0, boxWidth, bar);
    for (int i = 0; i < m_controls.size(); ++i) {
        QWidget *control = m_controls[i];
        if (!control)
            continue;
        const int h = std::min(bar, control->sizeHint().height());
        control->setGeometry(x, (bar - h) / 2, widths[i], h);
        x += widths[i] + kHeaderSpacing;
    }
    if (m_title) {
        const int titleRoom = pane.width() - leading - trailing - (boxWidth ? boxWidth + kHeaderSpacing : 0);
        // What the controls couldn't give is cut from the title here. In the example, with
        // controls down to 180 and 8 still missing, the title gets 300 - 16 - 4 - 188 = 92 instead
        // of 100.
        const int titleWidth = std::max(0, std::min(titleWanted, titleRoom));
        const int h = std::min(bar, m_title->sizeHint().height());
        m_title->setGeometry(leading, (bar - h) / 2, titleWidth, h);
    }

    const int footer = footerHeight();
    const int footerTop = pane.bottom() + 1 - footer;
    m_footer->setGeometry(pane.left(), footerTop, pane.width(), footer);
    // The - 1 leaves one row for the divider that paintEvent() draws above the footer. For a pane
    // 400 high from 0, with bar and footer of 36, the footer starts at 364, the body covers rows
    // 36 to 362 and the divider is row 363. A pane too low for all three gets an empty body.
    const QRect body(pane.left(), pane.top() + bar, pane.width(), std::max(0, footerTop - 1 - (pane.top() + bar)));
    if (m_scroll)
        m_scroll->setGeometry(body);
    else if (m_content)
        m_content->setGeometry(body);
    // The frame and its rules follow the pane's rectangle and bar height only. Each keystroke in
    // a pane lays it out again (its count changes), and repainting the whole frame then repaints
    // every child in it, the editor's text too.
    if (pane != m_placedPane || bar != m_placedBar || footer != m_placedFooter) {
        m_placedPane = pane;
        m_placedBar = bar;
        m_placedFooter = footer;
        update();
    }
}

qreal WorkspacePane::levelFillWidth() const {
    if (!m_level)
        return 0;
    return paneRect().width() * std::clamp(m_shownLevel, 0.0, 1.0);
}

QSize WorkspacePane::sizeHint() const {
    const int bar = scaledHeight(this);
    // A widget without a hint reports -1 by -1; this raises it to 0 so that it can't take away
    // from the height.
    const QSize content = m_content ? m_content->sizeHint().expandedTo(QSize(0, 0)) : QSize();
    const int width = std::max(headerIdealWidth(HeaderLayout::Full), content.width());
    // Header bar, a footer of one line, the divider's row and the content. Content 400 high with
    // 36 px bars asks for 473.
    const int height = std::max(kMinimumHeight, 2 * bar + 1 + content.height());
    return {width + 2 * kRingBand, height + 2 * kRingBand};
}

QSize WorkspacePane::minimumSizeHint() const {
    // The footer's notes wrap, but none narrower than its widest word: the pane is never
    // narrower than they are side by side.
    const int header = headerLeadingInset() + headerTrailingInset() + 40;
    const int footer = m_footerLabels.isEmpty() ? 0 : m_footer->layout()->minimumSize().width();
    return {std::max(header, footer) + 2 * kRingBand, kMinimumHeight + 2 * kRingBand};
}

void WorkspacePane::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

bool WorkspacePane::event(QEvent *event) {
    const bool result = QWidget::event(event);
    // A new text size changes the bar and the insets without a resize, so the pane is placed again
    // here.
    if (Environment::isChange(event) || event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    // New colours.
    if (Environment::isChange(event))
        update();
    return result;
}

bool WorkspacePane::eventFilter(QObject *watched, QEvent *event) {
    // Trying the header's layouts on its buttons asks for layouts too; only a real change of
    // what the header holds places it again.
    if (event->type() == QEvent::LayoutRequest && (watched == m_header || watched == m_controlsBox) &&
        headerHints() != m_placedHints) {
        updateGeometry();
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void WorkspacePane::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pane = QRectF(paneRect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Environment::color(this, ColorName::SurfaceContent));
    painter.drawRoundedRect(pane, 12, 12);
    painter.setPen(QPen(Environment::color(this, ColorName::LineStrong), 1));
    painter.setBrush(Qt::NoBrush);
    // Shifted in by half a pixel so that the 1 px line covers whole pixels instead of blurring
    // over two. The radius shrinks by the same half and keeps the curve on the fill's edge.
    painter.drawRoundedRect(pane.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
    if (m_ring > 0) {
        painter.setOpacity(m_ring);
        FocusRing::paint(painter, pane, 12, Environment::color(this, ColorName::LineFocus));
        painter.setOpacity(1.0);
    }
    const int bar = barHeight();
    const QColor hairline = Environment::color(this, ColorName::LineHairline);
    painter.setPen(Qt::NoPen);
    // The last row of the header bar, kept one pixel short on both sides so that it doesn't cross
    // the frame.
    const QRectF rule(pane.left() + 1, pane.top() + bar - 1, pane.width() - 2, 1);
    painter.fillRect(rule, hairline);
    const QRectF divider(pane.left() + 1, m_footer->geometry().top() - 1, pane.width() - 2, 1);
    painter.fillRect(divider, hairline);
    if (m_level) {
        const qreal fill = levelFillWidth();
        if (fill > 0) {
            // The gradient ends with the fill, not with the pane: a fill of 200 reaches the full
            // accent at 140 and fades to clear at 200.
            QLinearGradient gradient(rule.left(), 0, rule.left() + fill, 0);
            QColor accent = Environment::color(this, ColorName::Accent);
            gradient.setColorAt(0, Environment::color(this, ColorName::AccentFill));
            gradient.setColorAt(0.7, accent);
            // The same accent at zero alpha, so the end fades without drifting towards another
            // colour.
            accent.setAlpha(0);
            gradient.setColorAt(1, accent);
            // The fill is measured on the whole pane and the rule is 2 px narrower, so a full
            // level has to be cut to the rule.
            painter.fillRect(QRectF(rule.left(), rule.top(), std::min(fill, rule.width()), 2), gradient);
        }
    }
}

SetupBanner::SetupBanner(const QString &message, const QString &link, QWidget *parent)
    : QWidget(parent), m_reveal(new QVariantAnimation(this)) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_message = new StyledLabel(message, Typography::Body, this);
    m_message->setWordWrap(true);
    m_link = new Button(link, QString(), TextButtonStyle{}, this);
    connect(m_link, &QAbstractButton::clicked, this, &SetupBanner::linkActivated);
    connect(m_reveal, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { reveal(value.toReal()); });
}

void SetupBanner::setShown(bool shown) {
    if (shown == m_shown)
        return;
    m_shown = shown;
    m_reveal->stop();
    // Starts from what is revealed now, so a banner reversed halfway folds back from there without
    // a jump.
    m_reveal->setStartValue(m_revealed);
    m_reveal->setEndValue(shown ? 1.0 : 0.0);
    // A page that is not on screen has nothing to animate for anyone.
    const QWidget *page = parentWidget();
    // The parent is asked, not the banner: a hidden banner reports itself invisible just when it
    // is about to appear.
    const bool onScreen = page && page->isVisible();
    startReducibleAnimation(m_reveal, onScreen ? std::optional(Animation::standard()) : std::nullopt, this);
}

// Runs for each step of the animation. The new geometry makes the surrounding layout ask for
// heightForWidth() again, which is what moves the content below; at 0 the banner is hidden
// altogether.
void SetupBanner::reveal(qreal fraction) {
    m_revealed = fraction;
    setVisible(fraction > 0);
    updateGeometry();
    update();
}

void SetupBanner::setGapBelow(int gap) {
    m_gap = gap;
    updateGeometry();
}

void SetupBanner::setMessage(const QString &message) {
    m_message->setText(message);
    // A new text can need another height at the same width. The layout is asked for it, and
    // place() runs as well because no resize has to follow.
    updateGeometry();
    place();
}

void SetupBanner::setLink(const QString &link) {
    m_link->setText(link);
    updateGeometry();
    place();
}

int SetupBanner::symbolPointSize() const {
    return int(scaled(Environment::textSize(this), 15, 1));
}

int SetupBanner::heightForWidth(int width) const {
    // The gap is scaled along with the strip, so a folded banner leaves no space behind. A strip
    // of 40 with a gap of 16, half revealed, takes 28.
    return int(std::lround((stripHeight(width) + m_gap) * m_revealed));
}

// The full height of the coloured strip, without the gap and whatever the revealed fraction: the
// tallest of message, link and symbol, plus 8.
int SetupBanner::stripHeight(int width) const {
    const int symbol = symbolPointSize();
    const QSize link = m_link->sizeHint();
    // symbol, 8, message, 8, at least 12 of space, 8, link, inside 12 on either side
    const int room = width - 12 - symbol - 8 - 28 - link.width() - 12;
    // Rounded up, so that a fraction of a pixel doesn't wrap the last word. The floor of 1 keeps
    // the width valid when the banner is too narrow for its other parts.
    const int messageWidth = std::max(1, std::min(room, int(std::ceil(m_message->idealTextWidth()))));
    const int message = m_message->heightForWidth(messageWidth);
    return std::max({message, link.height(), symbol}) + 8;
}

QSize SetupBanner::sizeHint() const {
    const int width =
        12 + symbolPointSize() + 8 + int(std::ceil(m_message->idealTextWidth())) + 28 + m_link->sizeHint().width() + 12;
    return {width, heightForWidth(width)};
}

QSize SetupBanner::minimumSizeHint() const {
    // The same sum as in sizeHint(), with 80 px in place of the message's ideal width, as the
    // message can wrap.
    const int width = 12 + symbolPointSize() + 8 + 80 + 28 + m_link->sizeHint().width() + 12;
    return {width, heightForWidth(width)};
}

void SetupBanner::place() {
    // Laid out at its full height from the top: while it grows or shrinks the rest is cut off.
    const int strip = stripHeight(width());
    const int symbol = symbolPointSize();
    const QSize link = m_link->sizeHint();
    const int linkX = width() - 12 - link.width();
    m_link->setGeometry(linkX, (strip - link.height()) / 2, link.width(), link.height());
    const int messageX = 12 + symbol + 8;
    // Must come to the same room as in stripHeight(), or the message would wrap differently from
    // the height reserved for it. At width 600 with a symbol of 15 and a link of 100, both give
    // 425: here 488 - 28 - 35.
    const int room = linkX - 28 - messageX;
    const int messageWidth = std::max(1, std::min(room, int(std::ceil(m_message->idealTextWidth()))));
    const int messageHeight = m_message->heightForWidth(messageWidth);
    m_message->setGeometry(messageX, (strip - messageHeight) / 2, messageWidth, messageHeight);
}

void SetupBanner::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

bool SetupBanner::event(QEvent *event) {
    // The text size changes the symbol, the link and the message together, so the height is asked
    // for again before the parts are placed.
    if (Environment::isChange(event)) {
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void SetupBanner::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Environment::color(this, ColorName::AttentionSoft));
    // The full strip is drawn even while the widget is lower, so the banner is cut off as it
    // unfolds and its corners aren't squeezed. The gap below stays unpainted.
    const int strip = stripHeight(width());
    painter.drawRoundedRect(QRectF(0, 0, width(), strip), 8, 8);
    const int symbol = symbolPointSize();
    Symbols::paint(&painter, QRectF(12, 0, symbol, strip), QStringLiteral("exclamationmark.triangle.fill"), symbol,
                   Environment::color(this, ColorName::Attention));
}

} // namespace velmora
