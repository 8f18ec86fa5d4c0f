/*
 * Puts a text-checking tool together from the text tool kit's parts. The constructor hands the
 * base class a set of callbacks, a session and the services, then adds the tool's catalogue entry,
 * which the destructor takes out again. A page comes from makePage, whose last callback runs
 * body() to pair a source pane with a result pane. Both panes get the same session and handoff, so
 * what one changes the other can show. The name "sampleTool" ties the page and the settings pane
 * to the session, which describes itself under the same string.
 */
#include "sampletool.h"

#include "tools/texttool/textsourcepane.h"
#include "tools/texttool/texttoolpage.h"
#include "tools/texttool/texttoolpanes.h"
#include "tools/texttool/texttoolresultpane.h"
#include "tools/texttool/texttoolrunbutton.h"
#include "ui/styledlabel.h"
#include "workspace/toolgroup.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velmora::test {

namespace {

// The constructor passes the address of this key to the base; at namespace scope it stays valid
// for the whole run.
const SettingKey<QString> kSampleToolPreviewState{QStringLiteral("sampleToolPreviewState"), {}};

// Lays out one page's content: the source pane with its run button, then the result pane. The
// texts are callbacks rather than strings, so they can be asked for again, for instance after a
// change of language.
QWidget *body(WorkspaceTool tool, const TextToolFeature::Page &page) {
    // countNearLimit gets both numbers as finished strings and fills them in one pass: "4900" and
    // "5000" give "4900 / 5000 characters".
    auto *source = new TextSourcePane(
        {.tool = tool,
         .titleText = [] { return QStringLiteral("Text"); },
         .title = nullptr,
         .run = new TextToolRunButton(
             *page.session, *page.model, [] { return QStringLiteral("Check"); }, [] { return QStringLiteral("Stop"); }),
         .placeholder = [] { return QStringLiteral("Paste or type a text to check."); },
         .clear = [] { return QStringLiteral("Clear"); },
         .count = [](int n) { return QStringLiteral("%1 characters").arg(n); },
         .countNearLimit = [](const QString &count,
                              const QString &limit) { return QStringLiteral("%1 / %2 characters").arg(count, limit); }},
        *page.session, *page.handoff);
    auto *empty = new QWidget;
    // Constructing the layout with the widget installs it there, so the label added below becomes
    // a child of empty and is deleted with it.
    auto *column = new QVBoxLayout(empty);
    column->addWidget(new StyledLabel(QStringLiteral("The check appears here."), Typography::Reading));
    // The stretch takes the spare height and keeps the label at the top.
    column->addStretch(1);
    // The count callback returns no value whatever length it is given, and measure and
    // countLanguage stay empty: this tool supplies no count for its result.
    auto *result = new TextToolResultPane(
        {.tool = tool,
         .title = new StyledLabel(QStringLiteral("Check"), Typography::BodyEmphasis),
         .empty = empty,
         .failed = nullptr,
         .animated = false,
         .fileName = [] { return QStringLiteral("Check"); },
         .runningNote = [] { return QStringLiteral("Checking…"); },
         .cutNote = [] { return QStringLiteral("The check stopped partway through."); },
         .editedNote = [] { return QStringLiteral("Edited"); },
         .count = [](const TextToolSession &, const std::optional<TextLength> &) { return std::nullopt; },
         .measure = {},
         .countLanguage = {}},
        *page.session, *page.handoff);
    return new TextToolPanes(source, result);
}

} // namespace

// The base is built first, with the session it is to own; addTool() runs in the body, when the
// feature behind the new entry exists.
SampleTool::SampleTool(const FeatureServices &services, QObject *parent)
    : TextToolFeature({.previewState = &kSampleToolPreviewState,
                       .previewLook = preview({.text = QStringLiteral("A text to check."),
                                               .result = QStringLiteral("Checked: A text to check."),
                                               .partial = QStringLiteral("Checked:"),
                                               .cut = {},
                                               .overCopies = 400}),
                       .makePage = [](const Page &page, QWidget *parent) -> QWidget * {
                           // The dereference needs the name to resolve to a tool; there is no
                           // fallback here.
                           const WorkspaceTool tool = *workspaceToolFromString(QStringLiteral("sampleTool"));
                           // The last callback copies tool and page, because page is a reference
                           // that may be gone by the time the callback runs.
                           return new TextToolPage(
                               {tool,
                                [] { return QStringLiteral("Sample Tool needs the writing model."); },
                                {},
                                [tool, page] { return body(tool, page); }},
                               *page.session, *page.model, page.workspace, parent);
                       },
                       .historyPlaceholder = &SampleTool::placeholder,
                       .makeEntrySections = {},
                       .entrySectionLabels = {}},
                      std::make_unique<SampleToolSession>(sessionDependencies(services)), services, parent) {
    // Its own place in the catalogue, under the stored name of its session.
    addTool({id(), [] { return QStringLiteral("Sample Tool"); },
             [] { return QStringLiteral("Check a text on the writing model."); }, QStringLiteral("checkmark"),
             ToolGroup::Writing});
}

// Runs before the base and its session are destroyed, so the entry is gone first. Without a tool
// there is nothing to take out.
SampleTool::~SampleTool() {
    if (const std::optional<WorkspaceTool> own = tool())
        removeTool(*own);
}

QString SampleTool::placeholder() {
    return QStringLiteral("Nothing checked.");
}

QList<SettingsPage> SampleTool::settingsPages() const {
    SettingsPage page;
    page.id = QStringLiteral("sampleTool");
    page.position = 35;
    page.title = [] { return QStringLiteral("Sample Tool"); };
    page.symbol = QStringLiteral("checkmark");
    // Asks for attention with 1 while the session has no text and 0 once it has some. The callback
    // holds this, so the page must not be used after the tool is gone.
    page.attention = [this] { return session().text().isEmpty() ? 1 : 0; };
    page.makePane = [](QWidget *parent) { return new QLabel(QStringLiteral("Sample settings"), parent); };
    return {page};
}

QList<AppCommand> SampleTool::commands() {
    AppCommand command;
    command.id = QStringLiteral("sampleTool.check");
    command.menu = AppCommand::Menu::Edit;
    command.title = [] { return QStringLiteral("Check Sample"); };
    // Running the command counts up commandRuns and starts no check, so a caller can tell how
    // often it ran.
    command.run = [this] { ++commandRuns; };
    return {command};
}

} // namespace velmora::test
