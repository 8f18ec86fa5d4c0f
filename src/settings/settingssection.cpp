/*
 * Lays out a group of settings rows in one column: an optional heading, a box that holds the rows,
 * and a footer note. Rows enter the box through addRow, and an overlay on the same box paints the
 * hairlines for the rows that dividedRows picks. The section filters the events of the box and of
 * each row, so the overlay follows when something moves, resizes, shows or hides. The footer is
 * switched directly until the first animated change, and through a Reveal after that.
 */
#include "settings/settingssection.h"

#include "ui/environment.h"
#include "ui/reveal.h"
#include "ui/styledlabel.h"
#include "ui/toolpageheader.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace velmora {

// Laid over the rows: the hairlines are drawn above the rows' own painting and add no height.
class SettingsSection::Dividers : public QWidget {
public:
    explicit Dividers(SettingsSection *section, QWidget *parent) : QWidget(parent), m_section(section) {
        // The overlay covers the whole row box, so without this it would take the clicks meant for
        // the controls beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        const QColor line = Environment::color(this, ColorName::LineHairline);
        // Rows and overlay share m_rowBox as parent and the overlay starts at its origin, so row
        // coordinates need no mapping.
        for (QWidget *row : m_section->dividedRows())
            painter.fillRect(QRect(row->x(), row->y(), row->width(), 1), line);
    }

private:
    SettingsSection *m_section;
};

SettingsSection::SettingsSection(const std::optional<QString> &title, QWidget *trailing, QWidget *parent)
    : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (title) {
        m_heading = new SectionHeader(*title, trailing, this);
        column->addWidget(m_heading);
    } else if (trailing) {
        // The section owns the control even when it is not shown, so it is deleted with the
        // section.
        trailing->setParent(this);
        trailing->hide();
    }
    m_rowBox = new QWidget(this);
    m_rowLayout = new QVBoxLayout(m_rowBox);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    column->addWidget(m_rowBox);
    // Not added to m_rowLayout, so it takes no room; eventFilter sets its geometry instead.
    m_dividers = new Dividers(this, m_rowBox);
    m_rowBox->installEventFilter(this);
    m_footer = new StyledLabel(Typography::Meta, this);
    m_footer->setColor(ColorName::TextSecondary);
    m_footer->setWordWrap(true);
    m_footer->setContentsMargins(0, 8, 0, 0);
    m_footer->hide();
    column->addWidget(m_footer);
    // Not Fixed: a fixed height is capped at the size hint, which lags behind rows that have
    // grown taller for their width (a detail that stacks a row, chips that wrap).
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void SettingsSection::setTitle(const QString &title) {
    if (m_heading)
        m_heading->setTitle(title);
}

void SettingsSection::setFooter(const std::optional<QString> &footer, bool animated) {
    // A footer on its way out keeps its text while it fades.
    if (footer)
        m_footer->setText(*footer);
    // m_footerShown still holds the state before this call, so the new Reveal is given the old
    // state first and the change itself afterwards.
    if (animated && !m_footerReveal) {
        m_footerReveal = new Reveal(m_footer, Animation::quick());
        m_footerReveal->setShown(m_footerShown);
    }
    m_footerShown = footer.has_value();
    if (m_footerReveal)
        m_footerReveal->setShown(m_footerShown);
    else
        m_footer->setVisible(m_footerShown);
}

std::optional<QString> SettingsSection::footer() const {
    // The label keeps its text after the footer is removed, so the flag decides, not the text.
    if (!m_footerShown)
        return std::nullopt;
    return m_footer->text();
}

void SettingsSection::addRow(QWidget *row) {
    m_rowLayout->addWidget(row);
    m_rows.append(row);
    row->installEventFilter(this);
    // A widget added later is stacked above its siblings and would cover the hairlines.
    m_dividers->raise();
}

QList<QWidget *> SettingsSection::dividedRows() const {
    QList<QWidget *> divided;
    bool first = true;
    for (QWidget *row : m_rows) {
        // isHidden asks about the row itself, so the result holds before the window is shown. With
        // rows A, B, C and B hidden, only C is divided; with A hidden, B comes first and only C is
        // divided.
        if (row->isHidden())
            continue;
        if (!first)
            divided.append(row);
        first = false;
    }
    return divided;
}

bool SettingsSection::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
        if (watched == m_rowBox)
            m_dividers->setGeometry(m_rowBox->rect());
        m_dividers->update();
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velmora
