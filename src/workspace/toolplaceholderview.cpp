/*
 * Lays out the shared tool header and one wrapped message in a scaffold that fills the widget
 * without margins. When the interface language changes, the texts that were passed as finished
 * strings are set again.
 */
#include "workspace/toolplaceholderview.h"

#include "ui/pagescaffold.h"
#include "ui/styledlabel.h"
#include "ui/toolpageheader.h"
#include "workspace/toolpageframe.h"

#include <QCoreApplication>
#include <QVBoxLayout>

namespace velmora {

ToolPlaceholderView::ToolPlaceholderView(WorkspaceTool tool, PinnedTools &pins, AppNavigation &navigation,
                                         QWidget *parent)
    : QWidget(parent), m_tool(tool), m_header(ToolPageFrame::header(tool, &pins, &navigation)),
      m_message(new StyledLabel(messageText(), Typography::Body)) {
    m_message->setColor(ColorName::TextSecondary);
    m_message->setWordWrap(true);

    auto *scaffold = new PageScaffold(24, 32, this);
    scaffold->setHeader(m_header);
    scaffold->addSection(m_message);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);
}

QString ToolPlaceholderView::messageText() {
    return QCoreApplication::translate("Workspace", "This tool is coming in a future update.",
                                       "Message on the page of a tool that is not built yet");
}

// The header took the tool's name as a function but its summary as a string made at construction,
// so the summary needs setting here while the name does not.
void ToolPlaceholderView::retranslate() {
    m_header->setDescription(toolSummary(m_tool));
    m_message->setText(messageText());
}

void ToolPlaceholderView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    // The base class still gets every event, the language change included.
    QWidget::changeEvent(event);
}

} // namespace velmora
