/*
 * Builds two page headings from labels in layouts. The first takes its name from a function it can
 * call again, which lets a language change refresh the text without the page's help; its button
 * opens a menu that others fill. The second keeps its trailing control outside the layout and
 * positions it by hand over the title line, so it has to repeat that whenever the line or the
 * control may have changed.
 */
#include "ui/toolpageheader.h"

#include "ui/button.h"
#include "ui/environment.h"
#include "ui/hairline.h"
#include "ui/styledlabel.h"
#include "ui/toolicon.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

namespace velmora {

ToolPageHeader::ToolPageHeader(const QString &symbol, std::function<QString()> name, const QString &description,
                               QWidget *parent)
    : QWidget(parent), m_nameText(std::move(name)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    m_icon = new ToolIcon(symbol, ColorName::Accent, ToolIcon::Size::Header, this);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto *text = new QVBoxLayout;
    text->setSpacing(4);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    m_name = new StyledLabel(Typography::Title, this);
    m_name->setHeading(true);
    m_name->setKeepsIdealWidth(false);
    // Maximum stops the label at its ideal width, so the button stays right after the name and the
    // stretch at the end takes the spare room. The label can still shrink when the page is narrow.
    m_name->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    titleLine->addWidget(m_name);
    m_more = new Button(QString(), QStringLiteral("ellipsis"), IconButtonStyle{}, this);
    m_more->setSymbolSize(18);
    m_menu = new QMenu(this);
    connect(m_more, &QAbstractButton::clicked, this,
            [this] { m_menu->popup(m_more->mapToGlobal(QPoint(0, m_more->height() + 2))); });
    titleLine->addWidget(m_more, 0, Qt::AlignVCenter);
    titleLine->addStretch(1);
    text->addLayout(titleLine);
    m_description = new StyledLabel(description, Typography::Description, this);
    m_description->setWordWrap(true);
    text->addWidget(m_description);
    row->addLayout(text, 1);
    retranslate();
}

void ToolPageHeader::setDescription(const QString &description) {
    m_description->setText(description);
}

void ToolPageHeader::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void ToolPageHeader::retranslate() {
    // An empty function is allowed and gives an empty name. The description isn't fetched here; it
    // changes through setDescription().
    m_name->setText(m_nameText ? m_nameText() : QString());
    m_more->setText(
        QCoreApplication::translate("Workspace", "More", "VoiceOver label for a tool page's overflow menu"));
}

SectionHeader::SectionHeader(const QString &title, QWidget *trailing, QWidget *parent)
    : QWidget(parent), m_trailing(trailing) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_title = new StyledLabel(title, Typography::SectionHeader, this);
    m_title->setFullLineHeight(true);
    m_title->setHeading(true);
    m_title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(m_title);
    m_rule = new Hairline(Qt::Horizontal, this);
    column->addWidget(m_rule);
    if (trailing) {
        // The control now belongs to this header but is not added to the layout, so it takes no
        // room from the title; raising it keeps it above the label it overlaps.
        trailing->setParent(this);
        trailing->raise();
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SectionHeader::setTitle(const QString &title) {
    m_title->setText(title);
}

void SectionHeader::placeTrailing() {
    if (!m_trailing)
        return;
    const QSize size = m_trailing->sizeHint();
    const QRect line = m_title->geometry();
    m_trailing->setGeometry(line.right() + 1 - size.width(), line.center().y() - size.height() / 2 + 1, size.width(),
                            size.height());
}

void SectionHeader::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeTrailing();
}

bool SectionHeader::event(QEvent *event) {
    const bool result = QWidget::event(event);
    // The layout doesn't know the control, so each event that can change its hint or move the
    // title has to place it again.
    if (Environment::isChange(event) || event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
        placeTrailing();
    return result;
}

} // namespace velmora
